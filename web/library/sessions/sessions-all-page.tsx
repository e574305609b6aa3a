// "/sessions": every loose session of the user, page by page, with the server search.
import { useNavigate } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { CreateFolderDialog, MoveToFolderDialog, RenameDialog } from "../dialogs/index.ts";
import { useFolderStore, useOwnFolders } from "../folders/folder-store.ts";
import { updateSession } from "../../app/sessions/sessions-api.ts";
import { useSessionStore, useSessionsPage } from "../../app/sessions/session-store.ts";
import {
  BulkActionToolbar,
  clientSort,
  EmptyState,
  LibrarySection,
  ListPageHeader,
  nextSort,
  PaginationFooter,
  selectAllState,
  SESSION_COLUMNS,
  SessionCard,
  SessionRow,
  sessionSortValue,
  tableColumnCount,
  UNSORTED,
  usePerItemCallback,
  useRecycledKeys,
  useSelection,
  type ListView,
  type SessionActions,
  type SortState,
} from "../tables/index.ts";
import { archiveSessionWithToast } from "./archive-action.ts";
import { useNotesStatuses } from "./orders-api.ts";
import { usePrefetchNextPage, usePrefetchShownSessions } from "./prefetch.ts";
import { useServerSearch } from "./use-server-search.ts";
import { SEARCH_UNSORTABLE_KEYS, searchViewState, serverSearchSort, shownSearchSort } from "./search-view.ts";

export function SessionsAllPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const title = t("dashboard.mySessions");
  const [view, setView] = useState<ListView>("list");
  const [sort, setSort] = useState<SortState>(UNSORTED);
  const [page, setPage] = useState(1);
  const [query, setQuery] = useState("");
  const [busy, setBusy] = useState<string | null>(null);
  const selection = useSelection();
  const { statuses } = useNotesStatuses();
  const [renaming, setRenaming] = useState<SessionSummary | null>(null);
  const [renameOpen, setRenameOpen] = useState(false);
  const [moveOpen, setMoveOpen] = useState(false);
  const [createOpen, setCreateOpen] = useState(false);
  const ownFolders = useOwnFolders().folders;

  const perPage = useSessionStore((state) => state.perPage);
  const searchResults = useSessionStore((state) => state.searchResults);
  const searchPagination = useSessionStore((state) => state.searchPagination);
  const searchState = useSessionStore((state) => state.searchState);
  const { sessions: pageSessions, pagination, syncState } = useSessionsPage(page);

  useEffect(() => {
    void useSessionStore.getState().sync();
    void useFolderStore.getState().sync();
    return () => useSessionStore.getState().clearSearch();
  }, []);

  usePrefetchShownSessions(pageSessions);

  const serverSearch = useServerSearch(query, serverSearchSort(sort));

  const state = searchViewState(query, searchResults, searchState);
  const searching = state !== "list";
  usePrefetchNextPage(page, pagination?.lastPage ?? null, !searching && pageSessions.length > 0);
  const shown: SessionSummary[] = useMemo(
    () => (searching ? (searchResults ?? []) : clientSort(pageSessions, sort, sessionSortValue)),
    [searching, searchResults, pageSessions, sort],
  );

  useEffect(() => selection.keepOnly(shown.map((session) => session.localId)), [shown, selection.keepOnly]);

  const open = useCallback((session: SessionSummary) => void navigate({ to: "/session/$sessionId", params: { sessionId: session.remoteId ?? session.localId } }), [navigate]);
  const rename = useCallback((session: SessionSummary) => {
    setRenaming(session);
    setRenameOpen(true);
  }, []);
  const actions: SessionActions = useMemo(
    () => ({
      onOpen: open,
      onRename: rename,
      onMove: (session) => {
        selection.replace([session.localId]);
        setMoveOpen(true);
      },
      onArchive: (session) => void archiveSessionWithToast(session),
    }),
    [open, rename, selection.replace],
  );

  const moveSelected = async (folderId: string) => {
    const ids = shown.filter((session) => selection.has(session.localId)).map((session) => session.localId);
    setBusy(t("dashboard.moving", { count: ids.length }));
    try {
      await useSessionStore.getState().moveToFolder(ids, folderId);
      await useFolderStore.getState().refreshCounts();
      selection.clear();
    } finally {
      setBusy(null);
    }
  };

  const archiveSelected = async () => {
    const chosen = shown.filter((session) => selection.has(session.localId));
    setBusy(t("dashboard.archiving", { count: chosen.length }));
    try {
      await Promise.all(chosen.map((session) => archiveSessionWithToast(session, { refresh: false })));
      await useSessionStore.getState().refresh();
    } finally {
      setBusy(null);
      selection.clear();
    }
  };

  const changePageSize = (size: number) => {
    setPage(1);
    serverSearch.resetPage();
    void useSessionStore.getState().setPerPage(size);
  };

  const loading = state === "pending" || (!searching && pageSessions.length === 0 && (syncState === "idle" || syncState === "syncing"));
  const clearSearch = () => setQuery("");

  let empty: React.ReactNode = null;
  const variant = view === "list" ? "table" : "grid";
  const colSpan = tableColumnCount(SESSION_COLUMNS);
  if (state === "failed") empty = <EmptyState variant={variant} colSpan={colSpan} title={t("common.searchFailed")} description={t("common.searchFailedDescription")} />;
  else if (shown.length === 0 && searching)
    empty = <EmptyState variant={variant} colSpan={colSpan} title={t("common.noResults")} description={t("common.nothingMatched", { query: query.trim() })} actions={[{ label: t("common.clearSearch"), onClick: clearSearch }]} />;
  else if (shown.length === 0) empty = <EmptyState variant={variant} colSpan={colSpan} title={t("dashboard.noSessions")} description={t("dashboard.noSessionsDescription")} />;

  let footer: React.ReactNode = null;
  if (searching && searchPagination && searchPagination.total > perPage) {
    footer = (
      <PaginationFooter
        page={serverSearch.page}
        totalPages={Math.max(1, searchPagination.lastPage)}
        totalCount={searchPagination.total}
        pageSize={perPage}
        onPageChange={serverSearch.goToPage}
        onPageSizeChange={changePageSize}
      />
    );
  } else if (!searching && pagination) {
    footer = <PaginationFooter page={page} totalPages={Math.max(1, pagination.lastPage)} totalCount={pagination.total} pageSize={perPage} onPageChange={setPage} onPageSizeChange={changePageSize} />;
  }

  const choose = usePerItemCallback((id, selected: boolean) => selection.set(id, selected));
  const rowKeys = useRecycledKeys(shown.map((session) => session.localId));
  const item = (session: SessionSummary) => {
    const props = {
      key: rowKeys.get(session.localId),
      session,
      actions,
      notesStatus: (session.remoteId && statuses.get(session.remoteId)) || "none",
      selection: { selected: selection.has(session.localId), onChange: choose(session.localId) },
    } as const;
    return view === "list" ? <SessionRow {...props} /> : <SessionCard {...props} />;
  };

  return (
    <div className="flex flex-col gap-6 p-4 sm:p-8">
      <ListPageHeader
        title={title}
        view={view}
        onViewChange={setView}
        search={query}
        onSearchChange={setQuery}
        searchPlaceholder={t("dashboard.searchPlaceholder")}
        searchLabel={t("dashboard.searchAriaLabel")}
      />
      <BulkActionToolbar
        count={selection.ids.size}
        busy={busy !== null}
        busyLabel={busy ?? undefined}
        onClear={selection.clear}
        onRename={() => {
          const chosen = shown.find((session) => selection.has(session.localId));
          if (chosen) rename(chosen);
        }}
        onMove={() => setMoveOpen(true)}
        onArchive={() => void archiveSelected()}
      />
      <LibrarySection
        bare
        title={title}
        columns={SESSION_COLUMNS}
        view={view}
        onViewChange={setView}
        sort={searching ? shownSearchSort(sort) : sort}
        onSort={(key) => {
          if (searching && SEARCH_UNSORTABLE_KEYS.includes(key)) return;
          setSort((current) => nextSort(current, key));
        }}
        sortDisabled={searching ? { keys: SEARCH_UNSORTABLE_KEYS, label: t("dashboard.sortUnavailableDuringSearch") } : undefined}
        selectAll={{
          checked: selectAllState(shown.filter((session) => selection.has(session.localId)).length, shown.length),
          onChange: (checked) => (checked ? selection.replace(shown.map((session) => session.localId)) : selection.clear()),
        }}
        loading={loading}
        loadingRows={perPage}
        empty={empty}
        footer={footer}
      >
        {shown.map(item)}
      </LibrarySection>
      <MoveToFolderDialog
        open={moveOpen}
        onOpenChange={setMoveOpen}
        folders={ownFolders.map((folder) => ({ id: folder.remoteId, title: folder.title }))}
        sessionCount={selection.ids.size}
        onConfirm={moveSelected}
        onCreateFolder={() => setCreateOpen(true)}
      />
      <CreateFolderDialog
        open={createOpen}
        onOpenChange={setCreateOpen}
        onConfirm={async (title) => {
          await useFolderStore.getState().createFolder(title);
        }}
      />
      {renaming && (
        <RenameDialog
          open={renameOpen}
          onOpenChange={setRenameOpen}
          currentName={renaming.title}
          itemType="session"
          onConfirm={async (title) => {
            if (renaming.remoteId === null) throw new Error("The session is not on the server yet");
            await updateSession({ remoteSessionId: renaming.remoteId, title });
            await useSessionStore.getState().refresh();
          }}
        />
      )}
    </div>
  );
}
