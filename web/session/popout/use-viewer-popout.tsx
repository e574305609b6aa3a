// The viewer's side of its pop-outs: the tile's pop-out button, the tile left in place while a
// panel is out, the announcements, the state it broadcasts and the requests it carries out.
import { ExternalLinkIcon } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { hasDesktopHost } from "../../app/desktop/index.ts";
import type { BookmarkColour } from "../../app/records/bookmark-colours.ts";
import { Button, Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";
import type { Bookmark } from "../data/bookmark.ts";
import type { PopoutCoordinator } from "./coordinator.ts";
import { usePoppedOutPanelsStore } from "./popped-out-store.ts";
import { isPopoutPanelId, type PlaybackSlice, type PopoutPanelId, type TranscriptSlice } from "./protocol.ts";

/** How long an announcement stays in the live region. */
export const ANNOUNCEMENT_MS = 3000;
/** The playback slice goes out at most this often while playing. */
export const PLAYBACK_BROADCAST_MS = 150;
/** A time change larger than this is a seek, sent at once. */
const SEEK_JUMP_MS = 1000;

export interface ViewerPopoutInput {
  coordinator: PopoutCoordinator | undefined;
  titleOf(panelId: PopoutPanelId): string;
  /** Whether it plays is read and followed, so a play or pause does not render the viewer. */
  playback: { subscribeTime(listener: (timeMs: number) => void): () => void; getCurrentTimeMs(): number; subscribePlaying(listener: () => void): () => void; isPlaying(): boolean; durationMs: number | null };
  bookmarks: readonly Bookmark[];
  transcript: TranscriptSlice;
  /** What the requests do; read at each request, so they are always the viewer's current ones. */
  handlers: {
    seek(timeMs: number): void;
    addBookmark?: () => void;
    /** Answers whether the notes took it (false after its own error toast). */
    addToNotes(html: string): boolean;
    removeBookmark?: (bookmarkId: string) => void;
    recolourBookmark?: (bookmarkId: string, colour: BookmarkColour) => void;
  };
}

export const clampTime = (timeMs: number, durationMs: number | null): number => Math.max(0, durationMs !== null && durationMs > 0 ? Math.min(timeMs, durationMs) : timeMs);

export function useViewerPopout(input: ViewerPopoutInput) {
  const { t } = useTranslation();
  const { coordinator, titleOf } = input;
  const sessionId = coordinator?.sessionId ?? "";
  const popped = usePoppedOutPanelsStore((state) => state.popped);
  const poppedIds = useMemo(() => popped.filter((entry) => entry.sessionId === sessionId).map((entry) => entry.panelId), [popped, sessionId]);
  const latest = useRef(input);
  latest.current = input;
  const addRequested = useRef(async (_html: string) => {});

  // Announce each panel that goes out or comes back; a newer text restarts the 3 s.
  const [announcement, setAnnouncement] = useState("");
  const previous = useRef<PopoutPanelId[]>(poppedIds);
  useEffect(() => {
    const before = previous.current;
    previous.current = poppedIds;
    const out = poppedIds.find((id) => !before.includes(id));
    const back = before.find((id) => !poppedIds.includes(id));
    const text = out ? t("session.panelPoppedOutAnnounce", { name: titleOf(out) }) : back ? t("session.panelRestoredAnnounce", { name: titleOf(back) }) : "";
    if (!text) return;
    setAnnouncement(text);
    const timer = setTimeout(() => setAnnouncement(""), ANNOUNCEMENT_MS);
    return () => clearTimeout(timer);
  }, [poppedIds, t, titleOf]);

  const playbackSlice = (): PlaybackSlice => ({
    currentTimeMs: latest.current.playback.getCurrentTimeMs(),
    isPlaying: latest.current.playback.isPlaying(),
    durationMs: latest.current.playback.durationMs,
  });
  const followsPlayback = poppedIds.some((id) => id === "transcript" || id === "bookmarks" || id === "video");
  const bookmarksOut = poppedIds.includes("bookmarks");
  const transcriptOut = poppedIds.includes("transcript");

  // Playback: on play/pause and duration changes, on seeks, and at most every 150 ms while playing.
  const { subscribePlaying, durationMs, subscribeTime } = input.playback;
  useEffect(() => {
    if (!coordinator || !followsPlayback) return;
    void coordinator.broadcastPlaybackState(playbackSlice());
    let last = latest.current.playback.getCurrentTimeMs();
    let lastSentAt = 0;
    let pending: ReturnType<typeof setTimeout> | null = null;
    const send = () => {
      pending = null;
      lastSentAt = Date.now();
      void coordinator.broadcastPlaybackState(playbackSlice());
    };
    const sendNow = () => {
      if (pending) clearTimeout(pending);
      send();
    };
    const stop = subscribeTime((timeMs) => {
      const jumped = Math.abs(timeMs - last) > SEEK_JUMP_MS || !latest.current.playback.isPlaying();
      last = timeMs;
      if (jumped) sendNow();
      else if (!pending) {
        pending = setTimeout(send, Math.max(0, PLAYBACK_BROADCAST_MS - (Date.now() - lastSentAt)));
      }
    });
    // A play or pause goes out at once.
    const stopPlaying = subscribePlaying(sendNow);
    return () => {
      stop();
      stopPlaying();
      if (pending) clearTimeout(pending);
    };
  }, [coordinator, followsPlayback, durationMs, subscribeTime, subscribePlaying]);

  const bookmarkSlice = useMemo(
    () => input.bookmarks.map(({ id, timestamp, wordIndex, colour, updatedAt }) => ({ id, timestamp, wordIndex, colour, updatedAt })),
    [input.bookmarks],
  );
  useEffect(() => {
    if (coordinator && bookmarksOut) void coordinator.broadcastBookmarks(bookmarkSlice);
  }, [coordinator, bookmarksOut, bookmarkSlice]);
  const { names, colours, showSpeakers, showTimestamps } = input.transcript;
  useEffect(() => {
    if (coordinator && transcriptOut) void coordinator.broadcastTranscriptConfig({ names, colours, showSpeakers, showTimestamps });
  }, [coordinator, transcriptOut, names, colours, showSpeakers, showTimestamps]);

  // Requests, carried out as if made here; released when the viewer goes.
  useEffect(() => {
    if (!coordinator) return;
    const stops = [
      coordinator.subscribeReady(() => {
        const now = latest.current;
        void coordinator.broadcastSessionSnapshot({
          playback: playbackSlice(),
          bookmarks: now.bookmarks.map(({ id, timestamp, wordIndex, colour, updatedAt }) => ({ id, timestamp, wordIndex, colour, updatedAt })),
          transcript: { ...now.transcript },
        });
      }),
      coordinator.subscribeSeekRequest((timeMs) => latest.current.handlers.seek(clampTime(timeMs, latest.current.playback.durationMs))),
      coordinator.subscribeAddBookmark(() => latest.current.handlers.addBookmark?.()),
      coordinator.subscribeAddToNotesRequest((html) => void addRequested.current(html)),
      coordinator.subscribeBookmarkRemove((id) => latest.current.handlers.removeBookmark?.(id)),
      coordinator.subscribeBookmarkColour((id, colour) => latest.current.handlers.recolourBookmark?.(id, colour)),
    ];
    return () => stops.forEach((stop) => stop());
  }, [coordinator]);

  const canPopOut = coordinator !== undefined && hasDesktopHost();
  const isOut = (id: string): id is PopoutPanelId => isPopoutPanelId(id) && poppedIds.includes(id);

  /** The tile's pop-out button, for a panel that may go out and is not out. */
  const popOutButton = (id: string): ReactNode => {
    if (!canPopOut || !isPopoutPanelId(id) || isOut(id)) return null;
    const label = t("session.popOutPanelNamed", { name: titleOf(id) });
    return (
      <Tooltip>
        <TooltipTrigger asChild>
          <Button variant="ghost" size="icon-xs" aria-label={label} onClick={() => void coordinator.onPopOut(id)}>
            <ExternalLinkIcon aria-hidden />
          </Button>
        </TooltipTrigger>
        <TooltipContent>{label}</TooltipContent>
      </Tooltip>
    );
  };

  /** What a popped-out panel's tile shows instead of the panel; null for a panel that is in. */
  const placeholder = (id: string): ReactNode => {
    if (!coordinator || !isOut(id)) return null;
    return <PoppedOutTile name={titleOf(id)} onBringBack={() => void coordinator.onBringBack(id)} onFocus={() => void coordinator.onFocusPopout(id)} />;
  };

  /** Where notes go while the notes panel is out; a failed delivery brings the panel back. */
  const notesSink = coordinator && poppedIds.includes("notes")
    ? async (html: string): Promise<boolean> => {
        if (await coordinator.broadcastNotesInsert(html)) return true;
        toast.error(t("session.notesNotReady"));
        await coordinator.onBringBack("notes");
        return false;
      }
    : undefined;

  // A pop-out's "Add to Notes" is confirmed here as the main window's own would be: into the notes
  // window only once it has taken it.
  addRequested.current = async (html) => {
    const added = notesSink ? await notesSink(html) : latest.current.handlers.addToNotes(html);
    if (added) toast.success(t("session.addedToNotes"));
  };

  return { poppedIds, announcement, popOutButton, placeholder, notesSink };
}

function PoppedOutTile({ name, onBringBack, onFocus }: { name: string; onBringBack(): void; onFocus(): void }) {
  const { t } = useTranslation();
  const bringBack = useRef<HTMLButtonElement>(null);
  useEffect(() => bringBack.current?.focus(), []);
  return (
    <div data-slot="popped-out-tile" className="flex h-full flex-col items-center justify-center gap-3 p-4 text-center text-sm">
      <p className="text-muted-foreground">{t("session.panelPoppedOut", { name })}</p>
      <div className="flex flex-wrap justify-center gap-2">
        <Button ref={bringBack} size="sm" onClick={onBringBack}>
          {t("session.bringBackPanel")}
        </Button>
        <Button size="sm" variant="outline" onClick={onFocus}>
          {t("session.focusPopoutWindow")}
        </Button>
      </div>
    </div>
  );
}
