// A notes tile: the notes editor on one shared document (or a local editor without a
// collaboration server), reporting its latest HTML and its editor to the viewer.
import type { Editor } from "@tiptap/core";
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { defaultCollabToken, NoteEditor, type CollabSettings } from "../notes/index.ts";

export interface NotesTileProps {
  roomName: string;
  collaboration?: { serverUrl: string; userName: string };
  editable: boolean;
  emptyReadOnlyMessage?: string;
  onHtml?(html: string): void;
  onEditorReady?(editor: Editor | null): void;
  onOpenAltTextReady?(open: (pos?: number) => void): void;
  /** Fills an empty shared document once; `seedingMessage` shows meanwhile. */
  seedIfEmpty?: () => Promise<string | null | undefined>;
  seedingMessage?: string;
}

const cursorColour = () => getComputedStyle(document.documentElement).getPropertyValue("--color-collab-cursor").trim() || "#7c5cff";

export function NotesTile({ roomName, collaboration, editable, emptyReadOnlyMessage, onHtml, onEditorReady, onOpenAltTextReady, seedIfEmpty, seedingMessage }: NotesTileProps) {
  const { t } = useTranslation();
  const settings = useMemo<CollabSettings | undefined>(
    () => (collaboration ? { serverUrl: collaboration.serverUrl, roomName, token: defaultCollabToken() || undefined, user: { name: collaboration.userName, color: cursorColour() } } : undefined),
    [collaboration?.serverUrl, collaboration?.userName, roomName],
  );
  return (
    <div role="region" aria-label={t("session.notesPanelLabel")} data-room={roomName} className="h-full min-h-0 overflow-hidden">
      <NoteEditor
        key={roomName}
        collaboration={settings}
        editable={editable}
        emptyReadOnlyMessage={emptyReadOnlyMessage}
        seedIfEmpty={seedIfEmpty}
        seedingMessage={seedingMessage}
        onUpdate={(_json, html) => onHtml?.(html)}
        onEditorReady={onEditorReady}
        onOpenAltTextModalReady={onOpenAltTextReady}
      />
    </div>
  );
}
