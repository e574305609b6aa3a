// The table kit of the library lists.
export * from "./bulk-action-toolbar.tsx";
export * from "./clipboard.ts";
export * from "./empty-state.tsx";
export * from "./library-section.tsx";
export * from "./media.ts";
export * from "./media-icon.tsx";
export * from "./notes-badge.tsx";
export * from "./notes-status.ts";
export * from "./pagination-footer.tsx";
export * from "./row-keyboard.ts";
export * from "./session-actions-menu.tsx";
export * from "./session-columns.ts";
export * from "./session-row.tsx";
export * from "./sort.ts";
export * from "./view-toggle.tsx";
export * from "./selection.ts";
export * from "./list-page-header.tsx";
