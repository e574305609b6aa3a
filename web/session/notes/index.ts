// The collaborative notes editor.
export { AltTextEditor, type AltTextEditorProps } from "./alt-text-editor.tsx";
export { collabRegistry, type ConnectionStatus } from "./collab-registry.ts";
export { defaultCollabToken, type CollabSettings, type CollabUser } from "./collab-settings.ts";
export { ConnectionIndicator } from "./connection-indicator.tsx";
export { linkClickDecision, type LinkDecision } from "./link-decision.ts";
export { MathInputDialog, type MathInputDialogProps } from "./math-input-dialog.tsx";
export { NoteEditor, type NoteEditorProps } from "./note-editor.tsx";
export { NoteToolbar } from "./note-toolbar.tsx";
export { parseSeedContent } from "./parse-seed-content.ts";
export { stripPastedTextColour } from "./paste-cleanup.ts";
export { SeedEmptyCollabDoc, useSeedEmptyCollabDoc } from "./seed-empty-collab-doc.ts";
