// The layout saved per session type, with the display settings saved beside it. What storage
// gives back is checked before use: a value that is not a layout of known panels with numeric
// shares falls back to the defaults (with a warning) and stays in storage untouched.
import { createLogger } from "../../app/core/logger.ts";
import { normaliseLayout, removePanel, type Layout, type LayoutNode } from "./layout-tree.ts";
import { isPanelId, type SessionType } from "./panels.ts";

const log = createLogger("SessionLayout");

export const LAYOUT_KEY_PREFIX = "vt-session-viewer-layout-";
export const LEGACY_LAYOUT_KEY = "vt-session-viewer-layout";
const MAX_DEPTH = 24;

export const DOCK_POSITIONS = ["floating", "top", "bottom"] as const;
export type DockPosition = (typeof DOCK_POSITIONS)[number];
export const CAPTION_FONT_SIZES = ["small", "medium", "large", "xl"] as const;
export type CaptionFontSize = (typeof CAPTION_FONT_SIZES)[number];
export const CAPTION_POSITIONS = ["bottom", "top"] as const;
export type CaptionPosition = (typeof CAPTION_POSITIONS)[number];

export interface LayoutSettings {
  dock: DockPosition;
  showWaveform: boolean;
  abstractOpen: boolean;
  captionFontSize: CaptionFontSize;
  captionPosition: CaptionPosition;
  captionOverlayOverride: boolean | null;
  proNotesChoiceSaved: boolean;
}

export interface SavedLayout extends LayoutSettings {
  layout: LayoutNode;
}

export const DEFAULT_LAYOUT_SETTINGS: LayoutSettings = {
  dock: "floating",
  showWaveform: false,
  abstractOpen: false,
  captionFontSize: "medium",
  captionPosition: "bottom",
  captionOverlayOverride: null,
  proNotesChoiceSaved: false,
};

const STORED_PANEL_IDS = (id: unknown): id is string => isPanelId(id) || id === "details";
const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
const isShare = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const isDirection = (value: unknown) => value === "row" || value === "column";

/** A layout node of known panels and numeric shares, or null when the value is anything else. */
/** A stored tree, checked; `isId` says which tile ids it may hold (the viewer's panels by default). */
export function readLayoutNode(value: unknown, depth = 0, isId: (id: unknown) => id is string = STORED_PANEL_IDS): LayoutNode | null {
  if (depth > MAX_DEPTH) return null;
  if (typeof value === "string") return isId(value) ? value : null;
  if (!isObject(value)) return null;
  if ("tabs" in value) {
    const { tabs, activeTabIndex } = value;
    if (!Array.isArray(tabs) || !tabs.every(isId) || !Number.isInteger(activeTabIndex)) return null;
    return { tabs: [...tabs], activeTabIndex: activeTabIndex as number };
  }
  if (!isDirection(value.direction)) return null;
  const direction = value.direction as "row" | "column";
  if ("children" in value) {
    if (!Array.isArray(value.children) || value.children.length === 0) return null;
    const children = value.children.map((child) => readLayoutNode(child, depth + 1, isId));
    if (children.some((child) => child === null)) return null;
    const shares = value.splitPercentages;
    if (shares !== undefined && (!Array.isArray(shares) || shares.length !== children.length || !shares.every(isShare))) return null;
    return { direction, children: children as LayoutNode[], ...(shares === undefined ? {} : { splitPercentages: [...(shares as number[])] }) };
  }
  const first = readLayoutNode(value.first, depth + 1, isId);
  const second = readLayoutNode(value.second, depth + 1, isId);
  if (first === null || second === null) return null;
  const share = value.splitPercentage;
  if (share !== undefined && !isShare(share)) return null;
  return { direction, first, second, ...(share === undefined ? {} : { splitPercentage: share }) };
}

function field<T>(stored: Record<string, unknown>, name: keyof LayoutSettings, check: (value: unknown) => value is T): T | undefined | "invalid" {
  if (!(name in stored) || stored[name] === undefined) return undefined;
  return check(stored[name]) ? (stored[name] as T) : "invalid";
}

const oneOf = <T extends string>(values: readonly T[]) => (value: unknown): value is T => (values as readonly unknown[]).includes(value);
const isBool = (value: unknown): value is boolean => typeof value === "boolean";
const isBoolOrNull = (value: unknown): value is boolean | null => value === null || typeof value === "boolean";

/**
 * The saved layout of a parsed stored value: a record with `layout`, or a bare tree. Null when it
 * is invalid, or when nothing is left after the retired "details" panel is removed.
 */
export function readSavedLayout(stored: unknown): SavedLayout | "invalid" | null {
  const record = isObject(stored) && "layout" in stored ? stored : { layout: stored };
  const node = readLayoutNode(record.layout);
  if (node === null) return "invalid";
  const settings: Partial<LayoutSettings> = {};
  const checks: [keyof LayoutSettings, (value: unknown) => boolean][] = [
    ["dock", oneOf(DOCK_POSITIONS)],
    ["showWaveform", isBool],
    ["abstractOpen", isBool],
    ["captionFontSize", oneOf(CAPTION_FONT_SIZES)],
    ["captionPosition", oneOf(CAPTION_POSITIONS)],
    ["captionOverlayOverride", isBoolOrNull],
    ["proNotesChoiceSaved", isBool],
  ];
  for (const [name, check] of checks) {
    const value = field(record, name, check as (value: unknown) => value is unknown);
    if (value === "invalid") return "invalid";
    if (value !== undefined) (settings as Record<string, unknown>)[name] = value;
  }
  const layout = normaliseLayout(removePanel(node, "details"));
  if (layout === null) return null;
  return { ...DEFAULT_LAYOUT_SETTINGS, ...settings, layout };
}

export const layoutKey = (sessionType: SessionType): string => `${LAYOUT_KEY_PREFIX}${sessionType}`;

/** The type's saved layout (else the older key's); null when none is usable. */
export function loadSavedLayout(sessionType: SessionType, storage: () => Storage = () => globalThis.localStorage): SavedLayout | null {
  let text: string | null;
  let key = layoutKey(sessionType);
  try {
    text = storage().getItem(key);
    if (text === null) {
      key = LEGACY_LAYOUT_KEY;
      text = storage().getItem(key);
    }
  } catch (error) {
    log.warn("localStorage unavailable when loading saved layout config", error);
    return null;
  }
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  const saved = parsed === undefined ? "invalid" : readSavedLayout(parsed);
  if (saved === "invalid") {
    log.warn(`Saved layout under "${key}" is not a valid layout; using the default layout`);
    return null;
  }
  return saved;
}

/** True when written; a failure is logged as a warning only. */
export function writeSavedLayout(sessionType: SessionType, saved: SavedLayout, storage: () => Storage = () => globalThis.localStorage): boolean {
  try {
    storage().setItem(layoutKey(sessionType), JSON.stringify(saved));
    return true;
  } catch (error) {
    log.warn("localStorage write failed when saving layout", error);
    return false;
  }
}

export type { Layout };
