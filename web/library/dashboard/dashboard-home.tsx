// The dashboard's layout: welcome header, action cards, the three sections (or, on narrow
// screens, a button per section), one kind of selection at a time with its toolbar, drag and drop
// of sessions onto folders, and the create, move and rename dialogs.
import { useNavigate } from "@tanstack/react-router";
import { memo, useCallback, useEffect, useMemo, useState } from "react";
import { useRowTexts } from "../tables/row-texts.ts";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import type { Pagination } from "../../app/records/envelope.ts";
import { Button } from "../../app/ui/index.ts";
import { MoveToFolderDialog } from "../dialogs/move-to-folder-dialog.tsx";
import { RenameDialog, type RenameItemType } from "../dialogs/rename-dialog.tsx";
import { archiveFolderWithToast } from "../folder-pages/archive-folder.ts";
import { folderSortValue, OWN_FOLDER_COLUMNS, pageCount, pageOf } from "../folder-pages/folder-columns.ts";
import { FolderCard, FolderRow, type FolderActions } from "../folder-pages/folder-row.tsx";
import { folderCapabilities, type FolderSummary } from "../folders/folder-records.ts";
import { matchesFolder, SEARCH_UNSORTABLE_KEYS, shownSearchSort, type SearchViewState } from "../sessions/search-view.ts";
import { SharedFoldersSection } from "../sharing/shared-folders-section.tsx";
import {
  BulkActionToolbar,
  clientSort,
  EmptyState,
  LibrarySection,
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
  useRowsNearView,
  useStableHandlers,
  type ListView,
  type NotesStatus,
  type Selection,
  type SessionActions,
  type SortState,
} from "../tables/index.ts";
import { ActionCards } from "./action-cards.tsx";
import { isKindDisabled, renameTarget, selectedCount, useDashboardSelection } from "./dashboard-selection.ts";
import { FolderDialogHost } from "./folder-dialog-host.tsx";
import { useMediaQuery } from "./use-media-query.ts";

const log = createLogger("Dashboard");

export const NARROW_DASHBOARD_QUERY = "(max-width: 450px)";
const OWN_FOLDERS_PAGE_SIZE = 5;

export interface DashboardHomeProps {
  header: React.ReactNode;
  instructor: boolean;
  currentUserName: string | null;
  query: string;
  onClearSearch: () => void;
  ownFolders: readonly FolderSummary[];
  sharedFolders: readonly FolderSummary[];
  sessionCounts: Readonly<Record<string, number>>;
  foldersSyncing: boolean;
  matchingFolderIds: readonly string[];
  sessions: readonly SessionSummary[];
  sessionsSyncing: boolean;
  searchState: SearchViewState;
  searchResults: readonly SessionSummary[] | null;
  searchPagination: Pagination | null;
  searchPage: number;
  onSearchPage: (page: number) => void;
  pagination: Pagination | null;
  page: number;
  onPage: (page: number) => void;
  perPage: number;
  onPerPage: (size: number) => void;
  onSearchSortChange: (sort: SortState) => void;
  notesStatuses: ReadonlyMap<string, NotesStatus>;
  onArchiveSession: (session: SessionSummary) => Promise<boolean>;
  onRenameSession: (session: SessionSummary, title: string) => Promise<void>;
  onRenameFolder: (folder: FolderSummary, title: string) => Promise<void>;
  onMoveSessions: (localIds: readonly string[], folder: FolderSummary) => Promise<void>;
}

interface RenameTarget {
  id: string;
  name: string;
  type: RenameItemType;
  run: (title: string) => Promise<void>;
}

export function DashboardHome(props: DashboardHomeProps) {
  const t = useRowTexts();
  const navigate = useNavigate();
  const narrow = useMediaQuery(NARROW_DASHBOARD_QUERY);
  const selection = useDashboardSelection();
  const { sets } = selection;
  const [sessionSort, setSessionSort] = useState<SortState>(UNSORTED);
  const [folderSort, setFolderSort] = useState<SortState>(UNSORTED);
  const [folderPage, setFolderPage] = useState(1);
  const [folderPageSize, setFolderPageSize] = useState(OWN_FOLDERS_PAGE_SIZE);
  const [folderView, setFolderView] = useState<ListView>("list");
  const [sessionView, setSessionView] = useState<ListView>("list");
  const [createOpen, setCreateOpen] = useState(false);
  const [createShared, setCreateShared] = useState(false);
  const [moveOpen, setMoveOpen] = useState(false);
  const [rename, setRename] = useState<RenameTarget | null>(null);
  const [renameOpen, setRenameOpen] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);

  const { query, instructor } = props;
  const searching = props.searchState !== "list";
  useEffect(() => setFolderPage(1), [query]);

  // Own folders: filtered by the search, sorted and paged here.
  const folders = useMemo(() => {
    const matching = props.ownFolders.filter((folder) => matchesFolder(folder, query, props.matchingFolderIds));
    return clientSort(matching, folderSort, (folder, key) => folderSortValue(folder, key, props.sessionCounts));
  }, [props.ownFolders, query, props.matchingFolderIds, folderSort, props.sessionCounts]);
  const folderPages = pageCount(folders.length, folderPageSize);
  const shownFolderPage = Math.min(folderPage, folderPages);
  const folderVariant = folderView === "list" ? "table" : "grid";
  const folderColSpan = tableColumnCount(OWN_FOLDER_COLUMNS);
  // A search lists every match, drawn as the reader scrolls to them.
  const folderRows = useRowsNearView(searching ? folders.length : 0, query, folderVariant, folderColSpan);
  const shownFolders = searching ? folders.slice(0, folderRows.limit) : pageOf(folders, shownFolderPage, folderPageSize);

  const sessions = useMemo(
    () => (searching ? [...(props.searchResults ?? [])] : clientSort(props.sessions, sessionSort, sessionSortValue)),
    [searching, props.searchResults, props.sessions, sessionSort],
  );
  const sessionIds = useMemo(() => new Set(sessions.map((session) => session.localId)), [sessions]);
  const sessionKeys = useRecycledKeys(sessions.map((session) => session.localId));
  const showShared = props.sharedFolders.length > 0 || instructor;

  useEffect(() => {
    selection.keep({ sessions: sessionIds, folders: new Set(props.ownFolders.map((folder) => folder.localId)), shared: new Set(props.sharedFolders.map((folder) => folder.localId)) });
  }, [sessionIds, props.ownFolders, props.sharedFolders, selection.keep]);

  const openCreate = (shared = false) => {
    setCreateShared(shared);
    setCreateOpen(true);
  };

  const openRename = (target: RenameTarget) => {
    setRename(target);
    setRenameOpen(true);
  };
  const renameSession = (session: SessionSummary) => openRename({ id: session.localId, name: session.title, type: "session", run: (title) => props.onRenameSession(session, title) });
  const renameFolder = (folder: FolderSummary) => openRename({ id: folder.localId, name: folder.title, type: "folder", run: (title) => props.onRenameFolder(folder, title) });

  const folderById = (id: string) => props.ownFolders.find((folder) => folder.localId === id) ?? props.sharedFolders.find((folder) => folder.localId === id);

  const dropOnFolder = useCallback(
    async (folderId: string, ids: string[]) => {
      const folder = folderById(folderId);
      // Only sessions listed here move; anything else in a drop is ignored whole.
      if (!folder || ids.length === 0 || !ids.every((id) => sessionIds.has(id))) return;
      try {
        await props.onMoveSessions(ids, folder);
        selection.drop("sessions", ids);
        toast.success(t("toast.sessionsMoved", { count: ids.length }));
      } catch (error) {
        log.warn("Failed to move sessions to folder via drag", error);
        toast.error(t("toast.sessionsMoveFailed"));
      }
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [sessionIds, props.onMoveSessions, props.ownFolders, props.sharedFolders, selection.drop, t],
  );

  const moveTargets = useMemo(
    () => [...props.ownFolders, ...(instructor ? props.sharedFolders.filter((folder) => folderCapabilities(folder).canRecord) : [])].map((folder) => ({ id: folder.localId, title: folder.title })),
    [props.ownFolders, props.sharedFolders, instructor],
  );

  const moveSelected = async (folderId: string) => {
    const folder = folderById(folderId);
    if (!folder) throw new Error("The chosen folder is no longer listed");
    const ids = [...sets.sessions];
    setBusy(t("dashboard.moving", { count: ids.length }));
    try {
      await props.onMoveSessions(ids, folder);
      selection.clearKind("sessions");
    } finally {
      setBusy(null);
    }
  };

  const archiveSelected = async () => {
    const chosenSessions = sessions.filter((session) => sets.sessions.has(session.localId));
    const chosenFolders = [...props.ownFolders.filter((folder) => sets.folders.has(folder.localId)), ...props.sharedFolders.filter((folder) => sets.shared.has(folder.localId))];
    setBusy(t("dashboard.archiving", { count: selectedCount(sets) }));
    try {
      await Promise.all(chosenSessions.map((session) => props.onArchiveSession(session)));
      const archived = await Promise.all(chosenFolders.map((folder) => archiveFolderWithToast(folder, "Failed to archive folder")));
      if (archived.every(Boolean)) selection.clear();
    } finally {
      setBusy(null);
    }
  };

  const renameFromToolbar = () => {
    const target = renameTarget(sets);
    if (!target) return;
    if (target.kind === "sessions") {
      const session = sessions.find((item) => item.localId === target.id);
      if (session) renameSession(session);
    } else {
      const folder = folderById(target.id);
      if (folder) renameFolder(folder);
    }
  };

  const checkSession = usePerItemCallback((id, on: boolean) => selection.check("sessions", id, on));
  const checkFolder = usePerItemCallback((id, on: boolean) => selection.check("folders", id, on));
  const boxes = (kind: "sessions" | "folders", id: string) => ({ selected: sets[kind].has(id), disabled: isKindDisabled(sets, kind), onChange: (kind === "sessions" ? checkSession : checkFolder)(id) });
  // A selected session drags the whole selection; any other drags alone.
  const dragIdsOf = usePerItemCallback((id) => (sets.sessions.has(id) ? [...sets.sessions] : [id]));

  const sharedSelection: Selection = useMemo(
    () => ({
      ids: sets.shared,
      has: (id) => sets.shared.has(id),
      set: (id, on) => selection.check("shared", id, on),
      replace: (ids) => selection.selectAll("shared", ids, true),
      clear: () => selection.clearKind("shared"),
      keepOnly: () => undefined,
    }),
    [sets.shared, selection],
  );

  const sessionActions = useStableHandlers<SessionActions>({
    onOpen: (session) => void navigate({ to: "/session/$sessionId", params: { sessionId: session.remoteId ?? session.localId } }),
    onRename: renameSession,
    onMove: (session) => {
      selection.selectAll("sessions", [session.localId], true);
      setMoveOpen(true);
    },
    onArchive: (session: SessionSummary) => void props.onArchiveSession(session),
  });

  const folderActions = useStableHandlers<FolderActions>({
    onOpen: (folder) => void navigate({ to: "/folder/$folderId", params: { folderId: folder.localId } }),
    onArchive: (folder) => void archiveFolderWithToast(folder, "Failed to archive folder"),
    onRename: renameFolder,
    onRecordLocally: (folder) => void navigate({ to: "/record", search: { folderId: folder.remoteId } }),
    onDrop: (folderId: string, ids: string[]) => void dropOnFolder(folderId, ids),
  });

  const moveHandlers = useStableHandlers({ onConfirm: moveSelected, onCreateFolder: () => openCreate() });
  const sessionHandlers = useStableHandlers<SessionsSectionHandlers>({
    onSort: (key) => {
      if (searching && SEARCH_UNSORTABLE_KEYS.includes(key)) return;
      const next = nextSort(sessionSort, key);
      setSessionSort(next);
      props.onSearchSortChange(next);
    },
    onSelectAll: (ids, on) => selection.selectAll("sessions", ids, on),
    onClearSearch: props.onClearSearch,
    onNewSession: () => void navigate({ to: "/record" }),
    onViewAll: () => void navigate({ to: "/sessions" }),
    onPage: (page) => (searching ? props.onSearchPage(page) : props.onPage(page)),
    onPerPage: props.onPerPage,
  });
  const cardActions = useStableHandlers({ onRecord: () => void navigate({ to: "/record" }), onUpload: () => void navigate({ to: "/upload" }), onNewFolder: () => openCreate() });

  const sessionsTotal = searching ? (props.searchPagination?.total ?? 0) : (props.pagination?.total ?? 0);
  const sharedTitle = instructor ? t("dashboard.ownedSharedFolders") : t("dashboard.sharedFolders");

  const toolbar = (
    <BulkActionToolbar
      count={selectedCount(sets)}
      busy={busy !== null}
      busyLabel={busy ?? undefined}
      onClear={selection.clear}
      onRename={renameFromToolbar}
      // Only sessions can move; a choice of folders offers no Move.
      onMove={sets.sessions.size > 0 ? () => setMoveOpen(true) : undefined}
      onArchive={() => void archiveSelected()}
    />
  );

  let foldersEmpty: React.ReactNode = null;
  if (folders.length === 0) {
    foldersEmpty = searching ? (
      <EmptyState variant={folderVariant} colSpan={folderColSpan} title={t("common.noResults")} description={t("common.nothingMatched", { query: query.trim() })} actions={[{ label: t("common.clearSearch"), onClick: props.onClearSearch }]} />
    ) : (
      <EmptyState variant={folderVariant} colSpan={folderColSpan} title={t("dashboard.noFolders")} description={t("dashboard.noFoldersDescription")} actions={[{ label: t("dashboard.newFolder"), onClick: () => openCreate() }]} />
    );
  }

  const sections = narrow ? (
    <nav aria-label={t("dashboard.sections")} className="flex flex-col gap-2">
      {showShared && <SectionButton title={sharedTitle} count={props.sharedFolders.length} onClick={() => void navigate({ to: "/shared-folders" })} />}
      <SectionButton title={t("dashboard.myFolders")} count={props.ownFolders.length} onClick={() => void navigate({ to: "/folders" })} />
      <SectionButton title={t("dashboard.mySessions")} count={sessionsTotal} onClick={() => void navigate({ to: "/sessions" })} />
    </nav>
  ) : (
    <>
      {showShared && (
        <div data-tour="shared-folders-section">
          <SharedFoldersSection
            folders={props.sharedFolders}
            sessionCounts={props.sessionCounts}
            syncing={props.foldersSyncing}
            instructor={instructor}
            currentUserName={props.currentUserName}
            search={{ query, matchingFolderIds: props.matchingFolderIds }}
            onClearSearch={props.onClearSearch}
            selection={sharedSelection}
            selectionDisabled={isKindDisabled(sets, "shared")}
            onOpen={folderActions.onOpen}
            onRecord={(folder) => void navigate({ to: "/instructorpodium", search: { sharedfolder: folder.remoteId } })}
            onRename={renameFolder}
            onDrop={folderActions.onDrop}
            onCreateShared={() => openCreate(true)}
            onViewAll={() => void navigate({ to: "/shared-folders" })}
          />
        </div>
      )}
      <LibrarySection
        title={t("dashboard.myFolders")}
        count={folders.length}
        columns={OWN_FOLDER_COLUMNS}
        view={folderView}
        onViewChange={setFolderView}
        sort={folderSort}
        onSort={(key) => setFolderSort((current) => nextSort(current, key))}
        onViewAll={() => void navigate({ to: "/folders" })}
        tour={{ section: "folders-section" }}
        selectAll={{
          checked: selectAllState(folders.filter((folder) => sets.folders.has(folder.localId)).length, folders.length),
          disabled: isKindDisabled(sets, "folders"),
          onChange: (on) => selection.selectAll("folders", folders.map((folder) => folder.localId), on === true),
        }}
        loading={props.foldersSyncing && props.ownFolders.length === 0}
        loadingRows={folderPageSize}
        empty={foldersEmpty}
        footer={
          !searching && folders.length > 0 ? (
            <PaginationFooter
              page={shownFolderPage}
              totalPages={folderPages}
              totalCount={folders.length}
              pageSize={folderPageSize}
              onPageChange={setFolderPage}
              onPageSizeChange={(size) => {
                setFolderPageSize(size);
                setFolderPage(1);
              }}
            />
          ) : null
        }
      >
        {shownFolders.map((folder) => {
          const itemProps = {
            key: folder.localId,
            folder,
            sessionCount: folder.sessionCountFailed ? null : (props.sessionCounts[folder.localId] ?? 0),
            currentUserName: props.currentUserName,
            actions: folderActions,
            selection: boxes("folders", folder.localId),
          } as const;
          return folderView === "list" ? <FolderRow {...itemProps} /> : <FolderCard {...itemProps} />;
        })}
        {folderRows.marker}
      </LibrarySection>
      <MySessionsSection
        sessions={sessions}
        sessionKeys={sessionKeys}
        total={sessionsTotal}
        searchState={props.searchState}
        emptyQuery={props.searchState === "results" && sessions.length === 0 ? query.trim() : ""}
        loading={props.searchState === "pending" || (!searching && props.sessions.length === 0 && props.sessionsSyncing)}
        perPage={props.perPage}
        pagerPage={searching ? props.searchPage : props.page}
        pagination={searching ? (props.searchPagination && props.searchPagination.total > props.perPage ? props.searchPagination : null) : props.pagination}
        sort={sessionSort}
        view={sessionView}
        onViewChange={setSessionView}
        selected={sets.sessions}
        selectionDisabled={isKindDisabled(sets, "sessions")}
        notesStatuses={props.notesStatuses}
        actions={sessionActions}
        checkOf={checkSession}
        dragIdsOf={dragIdsOf}
        handlers={sessionHandlers}
      />
    </>
  );

  return (
    <div className="flex flex-col gap-6 p-4 sm:p-8">
      {props.header}
      <ActionCards {...cardActions} />
      {toolbar}
      {sections}
      <FolderDialogHost open={createOpen} onOpenChange={setCreateOpen} shareablePreset={createShared} />
      <MoveToFolderDialog open={moveOpen} onOpenChange={setMoveOpen} folders={moveTargets} sessionCount={sets.sessions.size} {...moveHandlers} />
      {rename && <RenameDialog open={renameOpen} onOpenChange={setRenameOpen} currentName={rename.name} itemType={rename.type} onConfirm={rename.run} />}
    </div>
  );
}

function SectionButton({ title, count, onClick }: { title: string; count: number; onClick: () => void }) {
  const t = useRowTexts();
  return (
    <Button type="button" variant="outline" size="lg" className="justify-between" aria-label={t("common.viewAllLabel", { title })} onClick={onClick}>
      <span>{title}</span>
      <span className="flex items-center gap-2 text-muted-foreground">
        <span className="tabular-nums">{count}</span>
        <span className="text-foreground">{t("common.viewAll")}</span>
      </span>
    </Button>
  );
}

interface SessionsSectionHandlers {
  onSort: (key: string) => void;
  onSelectAll: (ids: string[], on: boolean) => void;
  onClearSearch: () => void;
  onNewSession: () => void;
  onViewAll: () => void;
  onPage: (page: number) => void;
  onPerPage: (size: number) => void;
}

interface SessionsSectionProps {
  sessions: readonly SessionSummary[];
  sessionKeys: ReadonlyMap<string, string>;
  total: number;
  searchState: SearchViewState;
  /** The trimmed query, for the no-results text. */
  emptyQuery: string;
  loading: boolean;
  perPage: number;
  /** The store's pages, or the search's while searching; null for no footer. */
  pagination: Pagination | null;
  pagerPage: number;
  sort: SortState;
  view: ListView;
  onViewChange: (view: ListView) => void;
  selected: ReadonlySet<string>;
  selectionDisabled: boolean;
  notesStatuses: ReadonlyMap<string, NotesStatus>;
  actions: SessionActions;
  checkOf: (id: string) => (on: boolean) => void;
  dragIdsOf: (id: string) => () => string[];
  /** Stable (useStableHandlers). */
  handlers: SessionsSectionHandlers;
}

// Memoised: typing in the search re-renders the dashboard on every key, and while the sessions
// wait for the search nothing of theirs changes.
const MySessionsSection = memo(function MySessionsSection(props: SessionsSectionProps) {
  const { sessions, searchState, handlers, selected, view } = props;
  const t = useRowTexts();
  const searching = searchState !== "list";
  const variant = view === "list" ? "table" : "grid";
  const colSpan = tableColumnCount(SESSION_COLUMNS);
  let empty: React.ReactNode = null;
  if (searchState === "failed") empty = <EmptyState variant={variant} colSpan={colSpan} title={t("common.searchFailed")} description={t("common.searchFailedDescription")} />;
  else if (sessions.length === 0 && searching)
    empty = <EmptyState variant={variant} colSpan={colSpan} title={t("common.noResults")} description={t("common.nothingMatched", { query: props.emptyQuery })} actions={[{ label: t("common.clearSearch"), onClick: handlers.onClearSearch }]} />;
  else if (sessions.length === 0)
    empty = <EmptyState variant={variant} colSpan={colSpan} title={t("dashboard.noSessions")} description={t("dashboard.noSessionsDescription")} actions={[{ label: t("dashboard.newSession"), onClick: handlers.onNewSession }]} />;
  const { pagination } = props;
  const footer = pagination && (
    <PaginationFooter page={props.pagerPage} totalPages={Math.max(1, pagination.lastPage)} totalCount={pagination.total} pageSize={props.perPage} onPageChange={handlers.onPage} onPageSizeChange={handlers.onPerPage} />
  );
  return (
    <LibrarySection
      title={t("dashboard.mySessions")}
      count={props.total}
      columns={SESSION_COLUMNS}
      view={view}
      onViewChange={props.onViewChange}
      sort={searching ? shownSearchSort(props.sort) : props.sort}
      onSort={handlers.onSort}
      sortDisabled={searching ? { keys: SEARCH_UNSORTABLE_KEYS, label: t("dashboard.sortUnavailableDuringSearch") } : undefined}
      onViewAll={handlers.onViewAll}
      tour={SESSIONS_TOUR}
      selectAll={{
        checked: selectAllState(sessions.filter((session) => selected.has(session.localId)).length, sessions.length),
        disabled: props.selectionDisabled,
        onChange: (on) => handlers.onSelectAll(sessions.map((session) => session.localId), on === true),
      }}
      loading={props.loading}
      loadingRows={props.perPage}
      empty={empty}
      footer={footer}
    >
      {sessions.map((session) => {
        const itemProps = {
          key: props.sessionKeys.get(session.localId),
          session,
          actions: props.actions,
          notesStatus: (session.remoteId && props.notesStatuses.get(session.remoteId)) || "none",
          selection: { selected: selected.has(session.localId), disabled: props.selectionDisabled, onChange: props.checkOf(session.localId) },
          dragIds: props.dragIdsOf(session.localId),
        } as const;
        return view === "list" ? <SessionRow {...itemProps} /> : <SessionCard {...itemProps} />;
      })}
    </LibrarySection>
  );
});

const SESSIONS_TOUR = { section: "sessions-table" };
