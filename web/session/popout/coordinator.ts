// The main window's side of the pop-outs of one session: popping panels out and back, the
// snapshots it broadcasts, and the requests it hears. A request counts only when it comes from a
// pop-out of this session, as stamped by the host's relay; a lifecycle report must also name the
// sending window itself, so one window cannot mark another panel restored.
import type { ZodType } from "zod";
import { popoutBus, type PopoutBus, type Subscription, type Unsubscribe } from "./bus.ts";
import { usePoppedOutPanelsStore } from "./popped-out-store.ts";
import { PopoutWindow, type PopoutWindows } from "./popout-window.ts";
import {
  addBookmarkSchema,
  addToNotesRequestSchema,
  bookmarkColourSchema,
  bookmarkRemoveSchema,
  fromSessionPopout,
  isPopoutPanelId,
  lifecycleSchema,
  POPOUT_EVENTS,
  popoutLabel,
  PROTOCOL_VERSION,
  seekRequestSchema,
  type BookmarksSlice,
  type LifecyclePayload,
  type PlaybackSlice,
  type PopoutPanelId,
  type SnapshotSlices,
  type TranscriptSlice,
} from "./protocol.ts";
import type { BookmarkColour } from "../../app/records/bookmark-colours.ts";

export interface CoordinatorDeps {
  bus?: PopoutBus;
  windows?: PopoutWindows;
  /** The window title of a panel: its translated title, " — " and the session title. */
  windowTitle(panelId: PopoutPanelId): string;
  /** The main window's zoom factor (its level divided by 100). */
  zoomFactor(): number;
}

export type PopoutCoordinator = ReturnType<typeof createPopoutCoordinator>;

export function createPopoutCoordinator(sessionId: string, deps: CoordinatorDeps) {
  const bus = deps.bus ?? popoutBus;
  const windows = deps.windows ?? PopoutWindow;
  const store = () => usePoppedOutPanelsStore.getState();

  /** Listens to a request of this session's pop-outs only. */
  function subscribe<T extends { sessionId: string; sourceLabel?: string }>(event: string, schema: ZodType<T>, handler: (payload: T) => void): Subscription {
    return bus.listen(event, schema, (payload) => {
      if (payload.sessionId === sessionId && fromSessionPopout(sessionId, payload.sourceLabel)) handler(payload);
    });
  }

  const fromItsOwnWindow = (payload: LifecyclePayload) => {
    const label = popoutLabel(sessionId, payload.panelId);
    return payload.windowLabel === label && payload.sourceLabel === label;
  };
  const subscribeLifecycle = (handler: (payload: LifecyclePayload) => void) =>
    subscribe(POPOUT_EVENTS.lifecycle, lifecycleSchema, (payload) => {
      if (fromItsOwnWindow(payload)) handler(payload);
    });

  const broadcastSessionSnapshot = (slices: SnapshotSlices) =>
    bus.broadcast(POPOUT_EVENTS.sessionState, { protocolVersion: PROTOCOL_VERSION, sessionId, ...slices });

  return {
    sessionId,
    poppedPanelIds: (): PopoutPanelId[] => store().poppedForSession(sessionId),

    async onPopOut(panelId: string): Promise<void> {
      if (!isPopoutPanelId(panelId)) return;
      store().markPoppedOut(sessionId, panelId);
      try {
        await windows.open(sessionId, panelId, deps.windowTitle(panelId), deps.zoomFactor());
      } catch {
        // Logged by the window; the panel stays in this window.
        store().markRestored(sessionId, panelId);
      }
    },
    async onBringBack(panelId: PopoutPanelId): Promise<void> {
      store().markRestored(sessionId, panelId);
      await windows.close(sessionId, panelId);
    },
    onFocusPopout: (panelId: PopoutPanelId) => windows.focus(sessionId, panelId),

    broadcastSessionSnapshot,
    broadcastPlaybackState: (playback: PlaybackSlice) => broadcastSessionSnapshot({ playback }),
    broadcastBookmarks: (bookmarks: BookmarksSlice) => broadcastSessionSnapshot({ bookmarks }),
    broadcastTranscriptConfig: (transcript: TranscriptSlice) => broadcastSessionSnapshot({ transcript }),
    /** Answers whether the notes window took it. */
    broadcastNotesInsert: (html: string): Promise<boolean> => bus.sendToWindow(popoutLabel(sessionId, "notes"), POPOUT_EVENTS.notesInsert, { sessionId, html }),

    subscribeSeekRequest: (handler: (timeMs: number) => void): Unsubscribe => subscribe(POPOUT_EVENTS.seekRequest, seekRequestSchema, (p) => handler(p.timeMs)),
    subscribeAddBookmark: (handler: () => void): Unsubscribe => subscribe(POPOUT_EVENTS.addBookmark, addBookmarkSchema, () => handler()),
    subscribeAddToNotesRequest: (handler: (html: string) => void): Unsubscribe => subscribe(POPOUT_EVENTS.addToNotesRequest, addToNotesRequestSchema, (p) => handler(p.html)),
    subscribeReady: (handler: () => void): Unsubscribe =>
      subscribeLifecycle((p) => {
        if (p.state === "ready") handler();
      }),
    subscribeBookmarkRemove: (handler: (bookmarkId: string) => void): Unsubscribe => subscribe(POPOUT_EVENTS.bookmarkRemove, bookmarkRemoveSchema, (p) => handler(p.bookmarkId)),
    subscribeBookmarkColour: (handler: (bookmarkId: string, colour: BookmarkColour) => void): Unsubscribe =>
      subscribe(POPOUT_EVENTS.bookmarkColour, bookmarkColourSchema, (p) => handler(p.bookmarkId, p.colour)),

    /** While the session page is shown: follow the windows' lifecycles, say hello and goodbye. */
    mount(): Unsubscribe {
      const lifecycle = subscribeLifecycle((p) => {
        if (p.state === "closed") store().markRestored(sessionId, p.panelId);
        else store().markPoppedOut(sessionId, p.panelId);
      });
      let mounted = true;
      void lifecycle.ready.then(async () => {
        if (!mounted) return;
        await bus.broadcast(POPOUT_EVENTS.hello, { sessionId });
        // Windows closed while no session page listened (of any session) are restored.
        await Promise.all(
          store().popped.map(async (entry) => {
            if (!(await windows.isOpen(entry.sessionId, entry.panelId))) store().markRestored(entry.sessionId, entry.panelId);
          }),
        );
      });
      return () => {
        mounted = false;
        lifecycle();
        void bus.broadcast(POPOUT_EVENTS.goodbye, { sessionId });
      };
    },
  };
}
