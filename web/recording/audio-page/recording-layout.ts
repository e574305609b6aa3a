// The panels of the audio recording page ("notes", "captions", "slides", in this order) on the
// workspace's tree operations, the stored layout and the window's panel limit.
import { createLogger } from "../../app/core/logger.ts";
import { addPanel, normaliseLayout, panelSet, readLayoutNode, removePanel, panelLimit, type Layout } from "../../session/layout/index.ts";

const log = createLogger("RecordingLayout");

export const RECORDING_LAYOUT_KEY = "vt-recording-layout";
export const TOOLBAR_DOCKED_KEY = "vt-recording-toolbar-docked";
export const RECORDING_PANELS = ["notes", "captions", "slides"] as const;
export type RecordingPanel = (typeof RECORDING_PANELS)[number];
export const DEFAULT_RECORDING_LAYOUT: Layout = { direction: "row", first: "captions", second: "notes", splitPercentage: 65 };
/** Smallest pane share the splitter allows on this page. */
export const RECORDING_MIN_PANE_PERCENT = 15;
/** The docked toolbar needs a window wider than this. */
export const DOCKED_MIN_WIDTH_PX = 1_024;
export { panelLimit as recordingPanelLimit };

const isRecordingPanel = (id: unknown): id is RecordingPanel => (RECORDING_PANELS as readonly unknown[]).includes(id);

export interface PanelAvailability {
  slides: boolean;
  captions: boolean;
}

export function availableRecordingPanels(availability: PanelAvailability): RecordingPanel[] {
  return RECORDING_PANELS.filter((panel) => panel === "notes" || availability[panel]);
}

/** Drops every panel id that is not (or no longer) offered here. */
export function keepAvailable(tree: Layout, available: readonly string[]): Layout {
  const doomed = [...panelSet(tree)].filter((id) => !available.includes(id));
  return normaliseLayout(doomed.reduce<Layout>((next, id) => removePanel(next, id), tree));
}

export function readRecordingLayout(available: readonly string[], storage: () => Storage = () => localStorage): Layout {
  let tree: Layout = DEFAULT_RECORDING_LAYOUT;
  try {
    const stored = storage().getItem(RECORDING_LAYOUT_KEY);
    if (stored !== null) tree = stored === "null" ? null : (readLayoutNode(JSON.parse(stored), 0, isRecordingPanel) ?? DEFAULT_RECORDING_LAYOUT);
  } catch (error) {
    log.warn("Failed to read saved recording layout", error);
  }
  return keepAvailable(tree, available);
}

export function writeRecordingLayout(tree: Layout, storage: () => Storage = () => localStorage): void {
  try {
    storage().setItem(RECORDING_LAYOUT_KEY, JSON.stringify(tree));
  } catch (error) {
    log.warn("Failed to save recording layout", error);
  }
}

/** Closes panels from the end of the order until at most `limit` are open. */
export function limitRecordingPanels(tree: Layout, limit: number): Layout {
  let next = tree;
  for (const panel of [...RECORDING_PANELS].reverse()) {
    if (panelSet(next).size <= limit) break;
    if (panelSet(next).has(panel)) next = removePanel(next, panel);
  }
  return normaliseLayout(next);
}

/** Opens or closes a panel; at the limit the last open panel of the order makes room first. */
export function toggleRecordingPanel(tree: Layout, panel: RecordingPanel, available: readonly string[], limit: number, width?: number, height?: number): Layout {
  const open = panelSet(tree);
  if (open.has(panel)) return normaliseLayout(removePanel(tree, panel));
  if (!available.includes(panel)) return tree;
  let rest = tree;
  if (open.size >= limit) {
    const replaced = [...RECORDING_PANELS].reverse().find((id) => id !== panel && open.has(id));
    if (replaced) rest = normaliseLayout(removePanel(tree, replaced));
  }
  return addPanel(rest, panel, width, height);
}

export function readToolbarDocked(storage: () => Storage = () => localStorage): boolean {
  try {
    return storage().getItem(TOOLBAR_DOCKED_KEY) === "true";
  } catch {
    return false;
  }
}

export function writeToolbarDocked(docked: boolean, storage: () => Storage = () => localStorage): void {
  try {
    storage().setItem(TOOLBAR_DOCKED_KEY, String(docked));
  } catch (error) {
    log.warn("Failed to save toolbar dock preference", error);
  }
}
