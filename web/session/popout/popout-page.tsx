// The page of a pop-out window: one panel of a session, mirroring the main window's state and
// asking it for every change. When the main window leaves the session the panel stays readable
// with a notice, and sends nothing until the session is open there again.
import type { Editor } from "@tiptap/core";
import { useParams } from "@tanstack/react-router";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { createLogger } from "../../app/core/logger.ts";
import { ErrorBoundary } from "../../app/feedback/index.ts";
import { Button, Spinner } from "../../app/ui/index.ts";
import { BookmarksPanel } from "../bookmarks/bookmarks-panel.tsx";
import { DocumentPanel } from "../document/document-panel.tsx";
import { useSessionData, type SessionData } from "../data/use-session-data.ts";
import { PlaybackTimeContext, usePlaybackTimeMs } from "../playback/playback-time.ts";
import { personalNotesRoom } from "../data/notes-room.ts";
import { escapeHtml } from "../transcript/build-transcript.ts";
import { TranscriptPanel } from "../transcript/transcript-panel.tsx";
import { NotesTile } from "../viewer/notes-tile.tsx";
import { popoutBus } from "./bus.ts";
import { PopoutAssistant } from "./popout-assistant.tsx";
import { usePopoutPlaybackClient, type PopoutPlaybackClient } from "./popout-playback-client.ts";
import { PopoutWindow } from "./popout-window.ts";
import {
  goodbyeSchema,
  helloSchema,
  isPopoutPanelId,
  MAIN_WINDOW_LABEL,
  notesInsertSchema,
  POPOUT_EVENTS,
  snapshotEnvelopeSchema,
  SnapshotReader,
  type BookmarksSlice,
  type PopoutPanelId,
  type TranscriptSlice,
} from "./protocol.ts";
import { POPOUT_TITLE_KEYS } from "./titles.ts";

const log = createLogger("PopoutPage");

/** The mirrored video jumps when it is further than this from the main window's time. */
export const VIDEO_DRIFT_S = 0.35;

export function PopoutPage() {
  const { t } = useTranslation();
  const { sessionId, panelId } = useParams({ strict: false }) as { sessionId: string; panelId: string };
  if (!isPopoutPanelId(panelId)) {
    return (
      <div className="flex h-dvh items-center justify-center p-6 text-center text-sm text-muted-foreground">
        <p>{t("session.popoutUnknownPanel")}</p>
      </div>
    );
  }
  return <PopoutPageFor key={`${sessionId}/${panelId}`} sessionId={sessionId} panelId={panelId} />;
}

/** Connected until the main window says goodbye to this session or is gone. */
function useMainConnection(sessionId: string, panelId: PopoutPanelId): boolean {
  const [connected, setConnected] = useState(true);
  useEffect(() => {
    const ready = () => {
      const windowLabel = popoutBus.currentLabel();
      if (windowLabel) void popoutBus.sendToMain(POPOUT_EVENTS.lifecycle, { sessionId, panelId, windowLabel, state: "ready" });
    };
    const checkMain = () => void PopoutWindow.isMainOpen().then((open) => !open && setConnected(false));
    const stops = [
      popoutBus.listen(POPOUT_EVENTS.goodbye, goodbyeSchema, (p) => p.sessionId === sessionId && setConnected(false)),
      popoutBus.listen(POPOUT_EVENTS.hello, helloSchema, (p) => {
        if (p.sessionId === undefined || p.sessionId === sessionId) setConnected(true);
        ready();
      }),
      PopoutWindow.onCloseRequested(async () => {
        const windowLabel = popoutBus.currentLabel();
        if (windowLabel) await popoutBus.sendToMain(POPOUT_EVENTS.lifecycle, { sessionId, panelId, windowLabel, state: "closed" });
      }),
    ];
    ready();
    checkMain();
    window.addEventListener("focus", checkMain);
    return () => {
      window.removeEventListener("focus", checkMain);
      stops.forEach((stop) => stop());
    };
  }, [sessionId, panelId]);
  return connected;
}

function PopoutPageFor({ sessionId, panelId }: { sessionId: string; panelId: PopoutPanelId }) {
  const { t } = useTranslation();
  const data = useSessionData(sessionId);
  const connected = useMainConnection(sessionId, panelId);
  const playback = usePopoutPlaybackClient(sessionId, connected);
  const [bookmarks, setBookmarks] = useState<BookmarksSlice | null>(null);
  const [transcript, setTranscript] = useState<TranscriptSlice | null>(null);
  const title = t(POPOUT_TITLE_KEYS[panelId]);

  useEffect(() => {
    const reader = new SnapshotReader(sessionId, log, ["bookmarks", "transcript"]);
    return popoutBus.listen(POPOUT_EVENTS.sessionState, snapshotEnvelopeSchema, (snapshot) => {
      const slices = reader.read(snapshot);
      if (slices?.bookmarks) setBookmarks(slices.bookmarks);
      if (slices?.transcript) setTranscript(slices.transcript);
    });
  }, [sessionId]);

  const returnToMain = async () => {
    await PopoutWindow.focusMain();
    // Closing runs this window's close handler, which tells the main window.
    await PopoutWindow.close(sessionId, panelId);
  };

  let body: ReactNode;
  if (data.loading && !data.error) {
    body = (
      <div className="flex h-full flex-col items-center justify-center gap-3" role="status">
        <Spinner />
        <p className="text-sm text-muted-foreground">{t("session.loadingSession")}</p>
      </div>
    );
  } else if (data.error) {
    body = <p className="flex h-full items-center justify-center p-6 text-center text-sm text-muted-foreground">{data.error}</p>;
  } else {
    body = (
      <ErrorBoundary title={`Failed to load ${title}`}>
        <PanelContent panelId={panelId} sessionId={sessionId} data={data} playback={playback} connected={connected} bookmarks={bookmarks} transcript={transcript} />
      </ErrorBoundary>
    );
  }

  return (
    <PlaybackTimeContext.Provider value={playback.time}>
      <div data-slot="popout-page" className="flex h-dvh min-h-0 flex-col bg-background text-foreground">
        <header className="flex shrink-0 items-center gap-3 border-b px-3 py-2">
          <Button size="sm" variant="outline" onClick={() => void returnToMain()}>
            {t("session.returnToMainWindow")}
          </Button>
          <h1 className="truncate text-base font-semibold">{title}</h1>
        </header>
        {!connected && (
          <div role="status" className="shrink-0 border-b border-amber-500/40 bg-amber-500/10 px-3 py-2 text-sm">
            <strong className="font-semibold">{t("session.popoutDisconnectedTitle")}</strong> {t("session.popoutDisconnectedBody")}
          </div>
        )}
        <main className="min-h-0 flex-1 overflow-hidden">{body}</main>
      </div>
    </PlaybackTimeContext.Provider>
  );
}

interface PanelContentProps {
  panelId: PopoutPanelId;
  sessionId: string;
  data: SessionData;
  playback: PopoutPlaybackClient;
  connected: boolean;
  bookmarks: BookmarksSlice | null;
  transcript: TranscriptSlice | null;
}

function PanelContent({ panelId, sessionId, data, playback, connected, bookmarks, transcript }: PanelContentProps) {
  const { t } = useTranslation();
  const [autoScroll, setAutoScroll] = useState(true);
  const [abstractOpen, setAbstractOpen] = useState(false);
  const send = (event: string, payload: Record<string, unknown>) => {
    if (connected) void popoutBus.sendToMain(event, { sessionId, ...payload });
  };
  const session = data.session;
  switch (panelId) {
    case "transcript":
      return (
        <TranscriptPanel
          abstract={data.abstract}
          keywords={data.keywords}
          transcript={data.transcript}
          showSpeakers={transcript?.showSpeakers ?? true}
          showTimestamps={transcript?.showTimestamps ?? true}
          autoScroll={autoScroll}
          abstractOpen={abstractOpen}
          onAbstractOpenChange={setAbstractOpen}
          onAutoScrollChange={setAutoScroll}
          onSeek={playback.seek}
          speakerNames={transcript?.names ?? data.speakerNames}
          speakerColours={transcript?.colours ?? data.speakerColoursMap}
          cachedTranscript={null}
        />
      );
    case "document":
      return data.pdfUrl ? <DocumentPanel pdfUrl={data.pdfUrl} /> : null;
    case "notes":
      return session ? <PopoutNotes sessionId={sessionId} room={personalNotesRoom(session, data.user?.id ?? null)} collaboration={data.collaboration} /> : null;
    case "proNotes":
      return <NotesTile roomName={`${sessionId}-ProNotes`} collaboration={data.collaboration} editable={data.noteTakerMode} />;
    case "bookmarks":
      return (
        <BookmarksPanel
          bookmarks={bookmarks ?? data.bookmarkActions.items}
          transcript={data.transcript}
          onSeek={playback.seek}
          onAdd={() => send(POPOUT_EVENTS.addBookmark, {})}
          onRemove={(bookmarkId) => send(POPOUT_EVENTS.bookmarkRemove, { bookmarkId })}
          onUpdateColour={(bookmarkId, colour) => send(POPOUT_EVENTS.bookmarkColour, { bookmarkId, colour })}
          onAddToNotes={connected ? (text) => send(POPOUT_EVENTS.addToNotesRequest, { html: `<p>${escapeHtml(text)}</p>` }) : undefined}
        />
      );
    case "video":
      return data.isVideo && data.audioUrl ? <MirroredVideo src={data.audioUrl} playback={playback} label={t("session.video")} /> : null;
    case "assistant":
      return <PopoutAssistant sessionId={sessionId} />;
  }
}

/** The notes editor on the main window's room; HTML sent by the main window lands at its end. */
function PopoutNotes({ sessionId, room, collaboration }: { sessionId: string; room: string; collaboration: SessionData["collaboration"] }) {
  const editor = useRef<Editor | null>(null);
  const waiting = useRef<string[]>([]);
  const insert = useCallback((html: string) => {
    const current = editor.current;
    if (!current || current.isDestroyed) return void waiting.current.push(html);
    current.chain().focus("end").insertContentAt(current.state.doc.content.size, html).run();
  }, []);
  useEffect(
    () =>
      popoutBus.listen(POPOUT_EVENTS.notesInsert, notesInsertSchema, (p) => {
        // Only the main window writes into the notes from outside.
        if (p.sessionId === sessionId && p.sourceLabel === MAIN_WINDOW_LABEL) insert(p.html);
      }),
    [sessionId, insert],
  );
  return (
    <NotesTile
      roomName={room}
      collaboration={collaboration}
      editable
      onEditorReady={(ready) => {
        editor.current = ready;
        if (ready) waiting.current.splice(0).forEach(insert);
      }}
    />
  );
}

/** A muted video that follows the main window's playback. */
function MirroredVideo({ src, playback, label }: { src: string; playback: PopoutPlaybackClient; label: string }) {
  const video = useRef<HTMLVideoElement>(null);
  const timeMs = usePlaybackTimeMs(playback.time);
  useEffect(() => {
    const element = video.current;
    if (!element) return;
    if (playback.isPlaying) element.play().catch(() => {});
    else element.pause();
  }, [playback.isPlaying]);
  useEffect(() => {
    const element = video.current;
    if (element && Math.abs(element.currentTime - timeMs / 1000) > VIDEO_DRIFT_S) element.currentTime = timeMs / 1000;
  }, [timeMs]);
  return <video ref={video} src={src} muted playsInline aria-label={label} className="h-full w-full bg-black object-contain" />;
}
