// The zoom presets, and how any level snaps to one and steps between them.
import { createLogger } from "../core/logger.ts";

const log = createLogger("ZoomStore");

export const ZOOM_PRESETS = [50, 67, 80, 90, 100, 110, 125, 150, 175, 200] as const;
export const DEFAULT_ZOOM = 100;
export const MIN_ZOOM = 50;
export const MAX_ZOOM = 200;

/** The preset for a level: clamped, then the nearest preset (the lower of two equally near). */
export function snapZoomLevel(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_ZOOM;
  const clamped = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, value));
  let nearest: number = ZOOM_PRESETS[0];
  for (const preset of ZOOM_PRESETS) if (Math.abs(preset - clamped) < Math.abs(nearest - clamped)) nearest = preset;
  if (nearest !== value) log.warn(`Zoom level ${value} is not a supported preset; using ${nearest}`);
  return nearest;
}

export function stepZoomLevel(level: number, direction: "in" | "out"): number {
  if (direction === "in") return ZOOM_PRESETS.find((preset) => preset > level) ?? MAX_ZOOM;
  return [...ZOOM_PRESETS].reverse().find((preset) => preset < level) ?? MIN_ZOOM;
}
