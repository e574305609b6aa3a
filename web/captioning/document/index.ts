// The shared caption document of a session, its editor, and the guest chat inside it.
export { appendCaption } from "./append-caption.ts";
export { hasCaptionContent } from "./caption-content.ts";
export { useCaptionDocument, type CaptionDocument, type CaptionRole } from "./caption-document.ts";
export { CAPTION_FRAGMENT, CaptionEditor, type CaptionEditorHandle, type CaptionEditorProps, type PartialLineSource } from "./caption-editor.tsx";
export * from "./chat.ts";
export { useAllChatMessages, useChatMessages, useChatRegistry, useGuestRegistration, useGuestRegistry } from "./chat-hooks.ts";
export { defaultGuestName, GUEST_NAME_KEY, GUEST_UUID_KEY, renameGuestEntries, useGuestIdentity, type GuestIdentity } from "./guest-identity.ts";
export * from "./session-meta.ts";
