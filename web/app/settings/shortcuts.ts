// The keyboard-shortcut reference: its rows, which users see them, and how keys read per platform.

export type ShortcutAudience = "everyone" | "not-note-takers" | "desktop-host";

export interface ShortcutRow {
  /** Fixed English, or a catalog key where `groupKey` is set. */
  group: string;
  groupKey?: string;
  keys: string;
  /** Shown through the platform's key names ("Mod" as Command or Ctrl). */
  formatted?: boolean;
  /** The zoom keys: the reset keys with the last character replaced. */
  lastCharacter?: string;
  description: string;
  descriptionKey?: string;
  audience: ShortcutAudience;
}

const nav = (keys: string, description: string, audience: ShortcutAudience = "everyone"): ShortcutRow => ({ group: "Navigation", keys, description, audience });
const display = (lastCharacter: string | undefined, description: string, descriptionKey: string): ShortcutRow => ({
  group: "Display",
  groupKey: "settings.shortcutsDisplay",
  keys: "Mod+0",
  formatted: true,
  lastCharacter,
  description,
  descriptionKey,
  audience: "desktop-host",
});
const row = (group: string, keys: string, description: string, formatted = false, audience: ShortcutAudience = "not-note-takers"): ShortcutRow => ({
  group,
  keys,
  description,
  formatted,
  audience,
});

export const SHORTCUT_ROWS: readonly ShortcutRow[] = [
  nav("G then H", "Go to Home"),
  nav("G then R", "Go to Record", "not-note-takers"),
  nav("G then A", "Go to Archive", "not-note-takers"),
  nav("G then S", "Open Settings"),
  nav("Escape", "Close dialog / Go back"),
  display("+", "Zoom in", "settings.shortcutZoomIn"),
  display("-", "Zoom out", "settings.shortcutZoomOut"),
  display(undefined, "Reset zoom", "settings.shortcutZoomReset"),
  row("Dashboard", "/", "Focus search", true),
  row("Dashboard", "Mod+K", "Focus search", true),
  row("Session Viewer", "K", "Play / Pause"),
  row("Session Viewer", "J", "Skip back 10s"),
  row("Session Viewer", "L", "Skip forward 10s"),
  row("Session Viewer", "M", "Mute / Unmute"),
  row("Session Viewer", "Mod+;", "Toggle Moving Audio Toolbar", true),
  row("Session Viewer", "Mod+↑ ↓ ← →", "Move Audio Toolbar", true),
  row("Session Viewer", "↑ ↓ ← →", "Move Audio Toolbar (when active)"),
  row("Session Viewer", "Escape", "Stop Moving Audio Toolbar"),
  row("Session Viewer", "Mod+\\", "Focus Text Selection Toolbar", true),
  row("Tables", "Tab", "Move between rows", false, "everyone"),
  row("Tables", "Enter", "Open item", false, "everyone"),
  row("Tables", "Space", "Select / Deselect", false, "everyone"),
  row("Tables", "→", "Enter row controls", false, "everyone"),
  row("Tables", "← / Escape", "Exit row controls", false, "everyone"),
];

/** "Mod" as the platform's command key: "⌘ K" on macOS, "Ctrl+K" elsewhere. */
export function formatHotkey(keys: string, mac: boolean): string {
  const parts = keys.split("+");
  const named = parts.map((part) => (part === "Mod" ? (mac ? "⌘" : "Ctrl") : part));
  return named.join(mac ? " " : "+");
}

/** The key caps of a row: "G then S" is two caps with "then" between them. */
export function keyCapsOf(shortcut: ShortcutRow, mac: boolean): string[] {
  let text = shortcut.formatted ? formatHotkey(shortcut.keys, mac) : shortcut.keys;
  if (shortcut.lastCharacter !== undefined) text = text.slice(0, -1) + shortcut.lastCharacter;
  return text.split(" then ");
}

export interface ShortcutViewer {
  noteTaker: boolean;
  desktopHost: boolean;
}

export function visibleShortcutGroups(viewer: ShortcutViewer): { group: string; groupKey?: string; rows: ShortcutRow[] }[] {
  const groups: { group: string; groupKey?: string; rows: ShortcutRow[] }[] = [];
  for (const shortcut of SHORTCUT_ROWS) {
    if (shortcut.audience === "not-note-takers" && viewer.noteTaker) continue;
    if (shortcut.audience === "desktop-host" && !viewer.desktopHost) continue;
    let group = groups.find((entry) => entry.group === shortcut.group);
    if (!group) {
      group = { group: shortcut.group, groupKey: shortcut.groupKey, rows: [] };
      groups.push(group);
    }
    group.rows.push(shortcut);
  }
  return groups;
}
