// The playback time, kept outside component state: the controller writes it, and every panel
// that follows playback subscribes to it through the viewer's context.
import { createContext, useCallback, useContext, useSyncExternalStore } from "react";

export interface PlaybackTimeSource {
  subscribeTime(listener: (timeMs: number) => void): () => void;
  getCurrentTimeMs(): number;
}

export class PlaybackTimeStore implements PlaybackTimeSource {
  private time = 0;
  private readonly listeners = new Set<(timeMs: number) => void>();

  set(timeMs: number): void {
    if (timeMs === this.time) return;
    this.time = timeMs;
    for (const listener of [...this.listeners]) listener(timeMs);
  }

  subscribeTime = (listener: (timeMs: number) => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getCurrentTimeMs = (): number => this.time;
}

const STILL: PlaybackTimeSource = { subscribeTime: () => () => undefined, getCurrentTimeMs: () => 0 };

export const PlaybackTimeContext = createContext<PlaybackTimeSource>(STILL);

/** The playback time source of the viewer (outside one, a time that is always 0). */
export const usePlaybackTimeSource = (): PlaybackTimeSource => useContext(PlaybackTimeContext);

/** The playback time, re-rendering the caller on each change. */
export function usePlaybackTimeMs(source: PlaybackTimeSource = usePlaybackTimeSource()): number {
  return useSyncExternalStore(source.subscribeTime, source.getCurrentTimeMs, source.getCurrentTimeMs);
}

/** Steps that divide a second, so a time floored to one shows the same whole second. */
const STEPS_MS = [1, 2, 4, 5, 8, 10, 20, 25, 40, 50, 100, 125, 200, 250, 500, 1000];
/** Wider than any track is drawn, in device pixels. */
const TRACK_PIXELS = 4000;

/** The coarsest step of time a track and a clock of this duration still show: a pixel's, at most a second. */
export function shownTimeStepMs(durationMs: number): number {
  const perPixel = durationMs / TRACK_PIXELS;
  return STEPS_MS.findLast((step) => step <= perPixel) ?? 1;
}

/** The playback time floored to `stepMs`, re-rendering the caller only when that changes. */
export function usePlaybackTimeStepMs(stepMs: number, source: PlaybackTimeSource = usePlaybackTimeSource()): number {
  const read = useCallback(() => Math.floor(source.getCurrentTimeMs() / stepMs) * stepMs, [source, stepMs]);
  return useSyncExternalStore(source.subscribeTime, read, read);
}
