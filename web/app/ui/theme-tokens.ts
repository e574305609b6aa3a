// The theme's colour tokens as CSS references, for code that sets colours in styles or canvases.
// The colours themselves live in the stylesheet (light on the root element, dark under ".dark").

const ref = <N extends string>(name: N) => `var(--color-${name})` as const;

function group<const K extends string>(prefix: string, keys: readonly K[]): Record<K, string> {
  return Object.fromEntries(keys.map((key) => [key, ref(`${prefix}-${key}`)])) as Record<K, string>;
}

const FLAT = [
  "accent", "accent-foreground", "action-folder-bg", "action-folder-fg", "action-record-bg",
  "action-record-fg", "action-upload-bg", "action-upload-fg", "background", "border", "card",
  "card-foreground", "chart-1", "chart-2", "chart-3", "chart-4", "chart-5", "collab-cursor",
  "destructive", "disabled", "disabled-foreground", "editor-mark", "folder-icon", "folder-icon-bg",
  "foreground", "input", "link", "muted", "muted-foreground", "overlay", "pastel-foreground",
  "popover", "popover-foreground", "primary", "primary-foreground", "recording-active",
  "recording-idle", "ring", "secondary", "secondary-foreground", "sidebar", "sidebar-accent",
  "sidebar-accent-foreground", "sidebar-border", "sidebar-foreground", "sidebar-primary",
  "sidebar-primary-foreground", "sidebar-ring", "status-accent", "status-accent-subtle",
  "surface-dark", "surface-dark-text", "surface-sunken", "surface-white",
  ...(["error", "info", "success", "warning"] as const).flatMap(
    (status) => [`status-${status}`, `status-${status}-border`, `status-${status}-foreground`, `status-${status}-subtle`] as const,
  ),
] as const;

export const themeTokens = {
  ...(Object.fromEntries(FLAT.map((name) => [name, ref(name)])) as Record<(typeof FLAT)[number], string>),
  bookmark: group("bookmark", ["blue", "green", "orange", "purple", "red", "yellow"]),
  "editor-text": group("editor-text", [
    "black", "blue", "burnt-orange", "charcoal", "dark-grey", "deep-purple", "forest", "gold", "green",
    "grey", "light-grey", "navy", "orange", "pink", "red", "violet", "white", "yellow",
  ]),
  highlight: group("highlight", [
    "blue", "coral", "cream", "green", "lavender", "lime", "mint", "orange", "pink", "purple", "teal", "yellow",
  ]),
  speaker: group("speaker", ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"]),
} as const;

/** Text on any speaker colour. */
export const SPEAKER_TEXT_TOKEN = themeTokens["surface-white"];

/** The study assistant's orb colours. */
export const ORB_COLOURS = ["#D2C0E1", "#9767B7"] as const;
