// The six bookmark colours, in the order of the colour picker. One list for the session's
// bookmarks and for those staged while recording.
export const BOOKMARK_COLOURS = ["red", "orange", "yellow", "green", "blue", "purple"] as const;
export type BookmarkColour = (typeof BOOKMARK_COLOURS)[number];

export const isBookmarkColour = (value: unknown): value is BookmarkColour => (BOOKMARK_COLOURS as readonly unknown[]).includes(value);
