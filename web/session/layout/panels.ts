// The panels a session offers, the default layouts, and the rules that keep a layout to what
// the session has and the window can hold.
import { addPanel, normaliseLayout, panelSet, removePanel, type Layout, type LayoutNode } from "./layout-tree.ts";

export const PANEL_IDS = ["video", "document", "transcript", "notes", "proNotes", "aiNotes", "bookmarks", "assistant", "quiz"] as const;
export type PanelId = (typeof PANEL_IDS)[number];
export const isPanelId = (value: unknown): value is PanelId => (PANEL_IDS as readonly unknown[]).includes(value);

export type SessionType = "audio" | "video" | "pdf";

export interface PanelFlags {
  isVideo: boolean;
  isPdf: boolean;
  /** Note-taker mode, or the session has completed professional notes. */
  hasProNotes: boolean;
  /** Both false in note-taker mode. */
  showNotes: boolean;
  showStudyAssistant: boolean;
  isPodium: boolean;
  /** The media upload has quiz cards. */
  hasQuiz?: boolean;
  /** A reading voice other than the recording's own is in use or being made. */
  readingVoiceActive?: boolean;
}

/** The panels the settings list offers, in its order (also the order of the panel limit). */
export function availablePanels(flags: PanelFlags): PanelId[] {
  const offered: [PanelId, boolean][] = [
    ["video", flags.isVideo && !flags.readingVoiceActive],
    ["document", flags.isPdf],
    ["transcript", !flags.isPdf],
    ["notes", flags.showNotes],
    ["proNotes", flags.hasProNotes],
    ["aiNotes", flags.isPodium],
    ["bookmarks", !flags.isPdf && flags.showNotes],
    ["assistant", flags.showStudyAssistant],
    ["quiz", flags.showNotes && flags.hasQuiz === true],
  ];
  return offered.filter(([, offeredHere]) => offeredHere).map(([id]) => id);
}

/** Removes the panels the session does not have. */
export function stripUnavailablePanels(tree: Layout, flags: PanelFlags): Layout {
  const doomed: string[] = [];
  if (!flags.isVideo) doomed.push("video");
  if (!flags.isPdf) doomed.push("document");
  else doomed.push("transcript", "bookmarks");
  if (!flags.hasProNotes) doomed.push("proNotes");
  if (!flags.showNotes) doomed.push("notes");
  if (!flags.showStudyAssistant) doomed.push("assistant");
  if (!flags.isPodium) doomed.push("aiNotes");
  return normaliseLayout(doomed.reduce<Layout>((tree, id) => removePanel(tree, id), tree));
}

const BASE_LAYOUTS: Record<SessionType, LayoutNode> = {
  audio: { direction: "row", first: "transcript", second: "notes", splitPercentage: 50 },
  video: { direction: "row", first: { direction: "column", first: "video", second: "transcript", splitPercentage: 25 }, second: "notes", splitPercentage: 50 },
  pdf: { direction: "row", first: "document", second: "notes", splitPercentage: 50 },
};

/** The default of the session type, with the podium and professional-notes additions, cleaned. */
export function defaultLayout(sessionType: SessionType, flags: PanelFlags, width?: number, height?: number): Layout {
  let tree: LayoutNode = structuredClone(BASE_LAYOUTS[sessionType]);
  if (flags.isPodium) tree = { direction: "row", first: tree, second: "aiNotes", splitPercentage: 66 };
  if (flags.hasProNotes) tree = addPanel(tree, "proNotes", width, height);
  return stripUnavailablePanels(tree, flags);
}

export const NARROW_WIDTH_PX = 640;
export const EXTRA_SMALL_WIDTH_PX = 450;

/** How many panels a window of this width keeps open. */
export function panelLimit(width: number | undefined): number {
  if (width === undefined || !(width > 0)) return Infinity;
  if (width <= EXTRA_SMALL_WIDTH_PX) return 1;
  if (width <= NARROW_WIDTH_PX) return 2;
  return Infinity;
}

/** Closes open panels from the end of the available list until the limit holds. */
export function enforcePanelLimit(tree: Layout, available: readonly PanelId[], limit: number): Layout {
  const open = panelSet(tree);
  let surplus = open.size - limit;
  if (surplus <= 0) return tree;
  let next = tree;
  for (const id of [...available].reverse()) {
    if (surplus <= 0) break;
    if (!open.has(id)) continue;
    next = removePanel(next, id);
    surplus -= 1;
  }
  return next;
}

/** Opens or closes a panel; at the limit the last open panel of the list makes room. */
export function togglePanel(tree: Layout, id: PanelId, available: readonly PanelId[], limit: number, width?: number, height?: number): Layout {
  const open = panelSet(tree);
  if (open.has(id)) return removePanel(tree, id);
  if (!available.includes(id)) return tree;
  if (open.size >= limit) {
    const replaced = [...available].reverse().find((panel) => panel !== id && open.has(panel));
    const rest = replaced === undefined ? tree : removePanel(tree, replaced);
    return rest === null ? id : { direction: "row", first: rest, second: id, splitPercentage: 70 };
  }
  return addPanel(tree, id, width, height);
}
