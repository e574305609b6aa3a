// Folder sharing: the access dialogs, their parts, and the shared-folders section.
export * from "./access-functions.ts";
export * from "./access-dialog.tsx";
export * from "./folder-access-loader.ts";
export * from "./invite-user-dialog.tsx";
export * from "./people-picker.tsx";
export * from "./save-access.ts";
export * from "./selected-people-panel.tsx";
export * from "./unfold-stage.ts";
export * from "./shared-folders-section.tsx";
