// The session load of a pop-out window, with the signed-in user, note-taker mode, the speaker
// names and colours of this session, and the collaboration server's address.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { appConfig } from "../../app/core/app-config.ts";
import type { SessionDetail } from "../../app/records/session-detail.ts";
import type { UserRecord } from "../../app/records/user.ts";
import { currentStoreGeneration, isCurrentStoreGeneration } from "../../app/services/store-generation.ts";
import { useNoteTakerMode } from "../../library/note-taker/use-note-taker-mode.ts";
import { useBookmarkActions, type BookmarkActions } from "../bookmarks/use-bookmark-actions.ts";
import { initialLoadFields, loadSession, type SessionLoadFields } from "./session-load.ts";
import { speakerMaps, useSpeakerStore } from "./speaker-store.ts";

export interface SpeakerConfig {
  names: Record<string, string>;
  colours: Record<string, string>;
  onRename(speakerId: string, name: string): void;
  onRecolour(speakerId: string, colour: string): void;
}

export interface Collaboration {
  serverUrl: string;
  userName: string;
}

export type SessionData = SessionLoadFields & {
  user: UserRecord | null;
  noteTakerMode: boolean;
  setSession(session: SessionDetail | null): void;
  /** The bookmark list with its optimistic changes; `bookmarks` is its `items`. */
  bookmarkActions: BookmarkActions;
  speakerNames: Record<string, string>;
  speakerColoursMap: Record<string, string>;
  speakerConfig: SpeakerConfig;
  collaboration?: Collaboration;
};

/** Note-taker mode of the account, or of this session: its assigned note-taker. */
export function sessionNoteTakerMode(accountMode: boolean, session: SessionDetail | null, userId: string | null): boolean {
  return accountMode || (userId !== null && session !== null && session.noteTakerId === userId);
}

export function collaborationFor(serverUrl: string | null, user: UserRecord | null): Collaboration | undefined {
  if (!serverUrl) return undefined;
  return { serverUrl, userName: user?.name?.fullName || "Anonymous" };
}

/** `forPage`: the session page's load, which also takes the quiz. */
export function useSessionData(sessionId: string, forPage = false): SessionData {
  const user = useAuthStore((state) => state.user);
  const userId = user?.id ?? null;
  const accountMode = useNoteTakerMode();
  const [fields, setFields] = useState<SessionLoadFields>(initialLoadFields);

  useEffect(() => {
    let cancelled = false;
    const generation = currentStoreGeneration();
    setFields((current) => ({ ...current, loading: true, error: null }));
    void loadSession(sessionId, {
      userId,
      forPage,
      isCancelled: () => cancelled || !isCurrentStoreGeneration(generation),
      apply: (partial) => setFields((current) => ({ ...current, ...partial })),
    });
    return () => {
      cancelled = true;
    };
  }, [sessionId, userId, forPage]);

  const speakers = useSpeakerStore((state) => state.customisations[sessionId]);
  const { names, colours } = useMemo(() => speakerMaps(speakers), [speakers]);
  const onRename = useCallback((speakerId: string, name: string) => useSpeakerStore.getState().setSpeakerName(sessionId, speakerId, name), [sessionId]);
  const onRecolour = useCallback((speakerId: string, colour: string) => useSpeakerStore.getState().setSpeakerColour(sessionId, speakerId, colour), [sessionId]);
  const setSession = useCallback((session: SessionDetail | null) => setFields((current) => ({ ...current, session })), []);

  const bookmarkActions = useBookmarkActions(fields.recordingUploadId, fields.bookmarks);

  return {
    ...fields,
    bookmarks: bookmarkActions.items,
    bookmarkActions,
    user,
    noteTakerMode: sessionNoteTakerMode(accountMode, fields.session, userId),
    setSession,
    speakerNames: names,
    speakerColoursMap: colours,
    speakerConfig: useMemo(() => ({ names, colours, onRename, onRecolour }), [names, colours, onRename, onRecolour]),
    collaboration: collaborationFor(appConfig.collabServerUrl, user),
  };
}
