// The catalog keys of the panels that can be popped out, for window titles and headings.
import type { PopoutPanelId } from "./protocol.ts";

export const POPOUT_TITLE_KEYS: Record<PopoutPanelId, string> = {
  transcript: "session.transcript",
  notes: "session.personalNotes",
  proNotes: "session.proNotes",
  assistant: "session.studyAssistant",
  document: "session.document",
  bookmarks: "session.bookmarks",
  video: "session.video",
};
