// The folder page's data: the folder detail and the user's session list, requested together; the
// folder's sessions take their uploads from the list (a folder detail carries none).
import { useCallback, useEffect, useRef, useState } from "react";
import { createLogger } from "../../app/core/logger.ts";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { listSessions, type SessionListResult } from "../../app/sessions/sessions-api.ts";
import type { FolderDetail } from "../folders/folder-records.ts";
import { getFolder } from "../folders/folders-api.ts";

const log = createLogger("FolderDetailPage");

export const FOLDER_LIST_PER_PAGE = 1000;
/** List pages read after the first while folder sessions are still unmatched. */
export const FOLDER_LIST_EXTRA_PAGES = 10;

const listPage = (currentPage: number): Promise<SessionListResult> => listSessions({ perPage: FOLDER_LIST_PER_PAGE, currentPage, includeSessionsInFolders: "include" });

export async function loadFolderWithUploads(folderId: string): Promise<FolderDetail> {
  const [detail, first] = await Promise.all([getFolder(folderId), listPage(1)]);
  const uploads = new Map<string, SessionSummary["uploads"]>();
  const take = (result: SessionListResult) => {
    for (const session of result.sessions) uploads.set(session.localId, session.uploads);
  };
  take(first);
  const unmatched = () => detail.sessions.some((session) => !uploads.has(session.localId));
  const lastPage = first.pagination?.lastPage ?? 1;
  let pagesRead = 1;
  // Sessions past the first thousand would otherwise show no uploads at all.
  while (unmatched() && pagesRead < lastPage && pagesRead <= FOLDER_LIST_EXTRA_PAGES) {
    pagesRead += 1;
    take(await listPage(pagesRead));
  }
  if (unmatched() && pagesRead < lastPage) log.warn("Folder session list exceeded perPage ceiling — uploads for overflow sessions will be missing", { folderId, lastPage });
  const sessions = detail.sessions.map((session) => {
    const found = uploads.get(session.localId);
    if (found === undefined) {
      log.warn("Folder session missing from /self/sessions/list response — uploads will render empty", { folderId, sessionLocalId: session.localId });
      return session;
    }
    return { ...session, uploads: found };
  });
  return { ...detail, sessions };
}

export interface FolderPageData {
  detail: FolderDetail | null;
  loading: boolean;
  /** The first load failed: nothing to show. */
  failed: boolean;
  reload: () => Promise<void>;
  /** Changes the shown sessions in place (removed, archived). */
  updateSessions: (change: (sessions: SessionSummary[]) => SessionSummary[]) => void;
}

/** Loads on entry and on every new folder id; answers for an earlier folder or after leaving are dropped. */
export function useFolderPageData(folderId: string): FolderPageData {
  const [detail, setDetail] = useState<FolderDetail | null>(null);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const request = useRef(0);
  const shownFolder = useRef<string | null>(null);

  const load = useCallback(async () => {
    const mine = ++request.current;
    setLoading(true);
    try {
      const loaded = await loadFolderWithUploads(folderId);
      if (mine !== request.current) return;
      shownFolder.current = folderId;
      setDetail(loaded);
      setFailed(false);
    } catch (error) {
      if (mine !== request.current) return;
      log.warn("Failed to load folder", error);
      // A later failure keeps what is shown; only a folder never loaded shows the error state.
      if (shownFolder.current !== folderId) setFailed(true);
    } finally {
      if (mine === request.current) setLoading(false);
    }
  }, [folderId]);

  useEffect(() => {
    if (shownFolder.current !== folderId) {
      setDetail(null);
      setFailed(false);
    }
    void load();
    return () => {
      request.current += 1;
    };
  }, [folderId, load]);

  const updateSessions = useCallback((change: (sessions: SessionSummary[]) => SessionSummary[]) => {
    setDetail((current) => (current ? { ...current, sessions: change(current.sessions) } : current));
  }, []);

  return { detail: shownFolder.current === folderId ? detail : null, loading, failed, reload: load, updateSessions };
}
