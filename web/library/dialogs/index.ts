// The dialogs that create folders, move sessions into them and rename folders and sessions.
export * from "./create-folder-dialog.tsx";
export * from "./move-to-folder-dialog.tsx";
export * from "./name-field.tsx";
export * from "./rename-dialog.tsx";
