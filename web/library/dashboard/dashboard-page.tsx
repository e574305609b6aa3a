// "/dashboard": loads the stores (not in note-taker mode) and the orders, runs the session search
// from the shared query, records it in the history, and owns the server calls of DashboardHome.
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { isInstructor } from "../../app/records/user.ts";
import { updateSession } from "../../app/sessions/sessions-api.ts";
import { useSessionStore, useSessionsPage, type SearchSort } from "../../app/sessions/session-store.ts";
import { useDebouncedValue } from "../../app/ui/index.ts";
import { useFolderStore, useOwnFolders, useSharedFolders } from "../folders/folder-store.ts";
import type { FolderSummary } from "../folders/folder-records.ts";
import { updateFolder } from "../folders/folders-api.ts";
import { useNoteTakerStore } from "../note-taker/note-taker-store.ts";
import { useNoteTakerMode } from "../note-taker/use-note-taker-mode.ts";
import { archiveSessionWithToast } from "../sessions/archive-action.ts";
import { useNotesStatuses } from "../sessions/orders-api.ts";
import { usePrefetchNextPage, usePrefetchShownSessions } from "../sessions/prefetch.ts";
import { searchViewState, serverSearchSort } from "../sessions/search-view.ts";
import { useServerSearch } from "../sessions/use-server-search.ts";
import { DashboardHome } from "./dashboard-home.tsx";
import { PodiumBannerMount } from "./podium-banner-mount.tsx";

export const SEARCH_HISTORY_DELAY_MS = 600;
export const SEARCH_HISTORY_MIN_LENGTH = 2;

/** The shared query the shell keeps (the title bar's search writes it too), and its history. */
export interface DashboardSearchBinding {
  query: string;
  setQuery: (query: string) => void;
  clear: () => void;
  record: (text: string) => void;
  /** The field in the header, outside the desktop shell; null inside it. */
  field: React.ReactNode;
}

/** Records the query in the history once it has rested and is long enough. */
function useRecordedQuery(query: string, record: (text: string) => void): void {
  const rested = useDebouncedValue(query, SEARCH_HISTORY_DELAY_MS);
  const latest = useRef(record);
  latest.current = record;
  useEffect(() => {
    const text = rested.trim();
    if (text.length >= SEARCH_HISTORY_MIN_LENGTH) latest.current(text);
  }, [rested]);
}

/** `uploads` is the uploads-in-progress panel, shown above the content; the shell passes it in. */
export function DashboardPage({ search, uploads }: { search: DashboardSearchBinding; uploads?: React.ReactNode }) {
  const { t } = useTranslation();
  const user = useAuthStore((state) => state.user);
  const instructor = isInstructor(user);
  const noteTaker = useNoteTakerMode();
  // Whether the account is in note-taker mode may need a look at its assigned work first.
  const modeKnown = useNoteTakerStore((state) => state.checked || state.hasAssignedSessions !== null) || noteTaker;
  const { statuses } = useNotesStatuses();
  const [page, setPage] = useState(1);
  const [searchSort, setSearchSort] = useState<SearchSort | null>(null);

  const { query, setQuery } = search;
  const clearQuery = useRef(search.clear);
  clearQuery.current = search.clear;
  const perPage = useSessionStore((state) => state.perPage);
  const searchResults = useSessionStore((state) => state.searchResults);
  const searchPagination = useSessionStore((state) => state.searchPagination);
  const searchStoreState = useSessionStore((state) => state.searchState);
  const matchingFolderIds = useSessionStore((state) => state.searchMatchingFolderIds);
  const { sessions, pagination, syncState } = useSessionsPage(page);
  const own = useOwnFolders();
  const shared = useSharedFolders();

  useEffect(() => {
    if (noteTaker || !modeKnown) return;
    void useSessionStore.getState().sync();
    void useFolderStore.getState().sync();
  }, [noteTaker, modeKnown]);

  // Leaving the dashboard empties the query and the search.
  useEffect(
    () => () => {
      clearQuery.current();
      useSessionStore.getState().clearSearch();
    },
    [],
  );

  usePrefetchShownSessions(sessions);
  usePrefetchNextPage(page, pagination?.lastPage ?? null, query.trim() === "" && sessions.length > 0);

  const serverSearch = useServerSearch(query, searchSort);
  useRecordedQuery(query, search.record);

  const changePerPage = (size: number) => {
    setPage(1);
    serverSearch.resetPage();
    void useSessionStore.getState().setPerPage(size);
  };

  const name = user?.name?.firstName?.trim() || "there";
  // Kept while its parts stay: the page renders again on every key typed in the search.
  const top = useMemo(
    () => (
      <>
        <header className="flex flex-wrap items-center justify-between gap-4">
          <h1 className="font-heading text-2xl font-semibold sm:text-3xl">{t("dashboard.welcome", { name })}</h1>
          {search.field}
        </header>
        <PodiumBannerMount enabled={instructor} />
        {uploads}
      </>
    ),
    [t, name, search.field, instructor, uploads],
  );

  return (
    <DashboardHome
      header={top}
      instructor={instructor}
      currentUserName={user?.name?.fullName ?? null}
      query={query}
      onClearSearch={() => setQuery("")}
      ownFolders={own.folders}
      sharedFolders={shared.folders}
      sessionCounts={own.sessionCounts}
      foldersSyncing={!noteTaker && (own.syncState === "idle" || own.syncState === "syncing")}
      matchingFolderIds={matchingFolderIds}
      sessions={sessions}
      sessionsSyncing={!noteTaker && (syncState === "idle" || syncState === "syncing")}
      searchState={searchViewState(query, searchResults, searchStoreState)}
      searchResults={searchResults}
      searchPagination={searchPagination}
      searchPage={serverSearch.page}
      onSearchPage={serverSearch.goToPage}
      pagination={pagination}
      page={page}
      onPage={setPage}
      perPage={perPage}
      onPerPage={changePerPage}
      onSearchSortChange={(sort) => setSearchSort(serverSearchSort(sort))}
      notesStatuses={statuses}
      onArchiveSession={(session) => archiveSessionWithToast(session)}
      onRenameSession={renameSession}
      onRenameFolder={renameFolder}
      onMoveSessions={moveSessions}
    />
  );
}

async function renameSession(session: SessionSummary, title: string): Promise<void> {
  if (session.remoteId === null) throw new Error("The session is not on the server yet");
  await updateSession({ remoteSessionId: session.remoteId, title });
  await useSessionStore.getState().refresh();
}

async function renameFolder(folder: FolderSummary, title: string): Promise<void> {
  await updateFolder({ remoteFolderId: folder.remoteId, title });
  await useFolderStore.getState().refresh();
}

async function moveSessions(localIds: readonly string[], folder: FolderSummary): Promise<void> {
  await useSessionStore.getState().moveToFolder(localIds, folder.remoteId);
  await useFolderStore.getState().refreshCounts();
}
