// "/archive": the archived folders and sessions, searchable by title, restored one by one or
// in a selection. Archived items do not open from here.
import { FolderIcon, RotateCcwIcon } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { listSessions, unarchiveSession } from "../../app/sessions/sessions-api.ts";
import { useArchivedFolders, useFolderStore } from "../folders/folder-store.ts";
import { useSessionStore } from "../../app/sessions/session-store.ts";
import { Button, Checkbox, TableCell, TableRow } from "../../app/ui/index.ts";
import type { FolderSummary } from "../folders/folder-records.ts";
import {
  BulkActionToolbar,
  EmptyState,
  LibrarySection,
  ListPageHeader,
  mediaKind,
  MediaIcon,
  PaginationFooter,
  tableColumnCount,
  UNSORTED,
  useRowKeyboard,
  useSelection,
  useShownDate,
  type Column,
  type ListView,
  type Selection,
} from "../tables/index.ts";
import { archivePage, matchingTitles } from "./archive-paging.ts";

const log = createLogger("ArchivePage");

export const ARCHIVE_PAGE_SIZE = 10;
/** The archive reads one page of this many sessions; later ones are not listed. */
export const ARCHIVED_SESSIONS_READ = 100;

const COLUMNS: readonly Column[] = [
  { labelKey: "dashboard.name", key: "name", sortable: false },
  { labelKey: "dashboard.notesStatus", key: "notesStatus", sortable: false },
  { labelKey: "dashboard.supplementaryFiles", key: "files", sortable: false },
  { labelKey: "dashboard.created", key: "created", sortable: false },
];

interface ArchiveItem {
  kind: "folder" | "session";
  id: string;
  title: string;
  subtitle?: string;
  icon: React.ReactNode;
  created: string | null;
  restoreLabel: string;
}

function useArchivedSessions() {
  const [sessions, setSessions] = useState<SessionSummary[]>([]);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    listSessions({ perPage: ARCHIVED_SESSIONS_READ, currentPage: 1, includeArchived: "only", includeSessionsInFolders: "include" })
      .then(
        (result) => {
          if (live) setSessions(result.sessions);
        },
        (error: unknown) => log.warn("Failed to load archived sessions", error),
      )
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, []);
  const remove = useCallback((localId: string) => setSessions((current) => current.filter((session) => session.localId !== localId)), []);
  return { sessions, loading, remove };
}

function ArchiveRow({ item, selection, restoring, onRestore, view }: { item: ArchiveItem; selection: Selection; restoring: boolean; onRestore: () => void; view: ListView }) {
  const { t } = useTranslation();
  const selected = selection.has(item.id);
  const keys = useRowKeyboard<HTMLElement>({ onToggle: () => selection.set(item.id, !selected) });
  const created = useShownDate(item.created);
  const box = (
    <Checkbox
      aria-label={item.kind === "folder" ? t("dashboard.selectFolder", { title: item.title }) : t("dashboard.selectSession", { title: item.title })}
      checked={selected}
      onCheckedChange={(checked) => selection.set(item.id, checked === true)}
    />
  );
  const restore = (
    <Button type="button" variant="outline" size="sm" aria-label={item.restoreLabel} disabled={restoring} onClick={onRestore}>
      <RotateCcwIcon aria-hidden />
      {t("common.restore")}
    </Button>
  );
  const name = (
    <div className="flex min-w-0 items-center gap-3">
      {item.icon}
      <div className="flex min-w-0 flex-col">
        <span className="truncate font-medium">{item.title}</span>
        {item.subtitle && <span className="text-xs text-muted-foreground">{item.subtitle}</span>}
      </div>
    </div>
  );
  if (view === "list") {
    return (
      <TableRow ref={keys.ref as React.Ref<HTMLTableRowElement>} {...rowKeys(keys)} aria-label={item.title} data-state={selected ? "selected" : undefined} className="focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring">
        <TableCell className="w-12">
          <div className="flex items-center">{box}</div>
        </TableCell>
        <TableCell className="w-full min-w-48 max-w-0">{name}</TableCell>
        <TableCell className="text-muted-foreground">-</TableCell>
        <TableCell className="text-muted-foreground">-</TableCell>
        <TableCell className="text-muted-foreground">{created}</TableCell>
        <TableCell className="text-right">{restore}</TableCell>
      </TableRow>
    );
  }
  return (
    <div ref={keys.ref as React.Ref<HTMLDivElement>} {...rowKeys(keys)} role="group" aria-label={item.title} data-state={selected ? "selected" : undefined} className="flex flex-col gap-3 rounded-lg border border-border bg-card p-4 shadow-xs focus-visible:outline-2 focus-visible:outline-ring data-[state=selected]:border-primary">
      <div className="flex items-center gap-3">
        {box}
        {name}
      </div>
      <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
        <span>{created}</span>
        {restore}
      </div>
    </div>
  );
}

function rowKeys({ ref: _ref, ...rest }: ReturnType<typeof useRowKeyboard<HTMLElement>>) {
  return rest;
}

export function ArchivePage() {
  const { t } = useTranslation();
  const { folders: archivedFolders, syncState } = useArchivedFolders();
  const sessionCounts = useFolderStore((state) => state.sessionCounts);
  const { sessions: archivedSessions, loading: sessionsLoading, remove } = useArchivedSessions();
  const [search, setSearch] = useState("");
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(ARCHIVE_PAGE_SIZE);
  const [view, setView] = useState<ListView>("list");
  const [restoring, setRestoring] = useState<ReadonlySet<string>>(() => new Set());
  const folderSelection = useSelection();
  const sessionSelection = useSelection();

  useEffect(() => {
    void useFolderStore.getState().sync();
  }, []);

  useEffect(() => folderSelection.keepOnly(archivedFolders.map((folder) => folder.localId)), [archivedFolders, folderSelection.keepOnly]);
  useEffect(() => sessionSelection.keepOnly(archivedSessions.map((session) => session.localId)), [archivedSessions, sessionSelection.keepOnly]);

  const folders = useMemo(() => matchingTitles(archivedFolders, search), [archivedFolders, search]);
  const sessions = useMemo(() => matchingTitles(archivedSessions, search), [archivedSessions, search]);
  const shown = archivePage(folders, sessions, page, pageSize);
  const total = folders.length + sessions.length;

  const markRestoring = (id: string, on: boolean) =>
    setRestoring((current) => {
      const next = new Set(current);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const restoreFolder = async (folder: FolderSummary) => {
    markRestoring(folder.localId, true);
    try {
      await useFolderStore.getState().restoreFolder(folder.localId);
      toast.success(t("toast.folderRestored"));
    } catch (error) {
      log.warn("Failed to restore folder", error);
      toast.error(t("toast.folderRestoreFailed"));
    } finally {
      markRestoring(folder.localId, false);
    }
  };

  const restoreSession = async (session: SessionSummary) => {
    markRestoring(session.localId, true);
    try {
      await unarchiveSession(session.remoteId ?? session.localId);
      remove(session.localId);
      const store = useSessionStore.getState();
      store.reset();
      void useSessionStore.getState().sync();
      toast.success(t("toast.sessionRestored"));
    } catch (error) {
      log.warn("Failed to restore session", error);
      toast.error(t("toast.sessionRestoreFailed"));
    } finally {
      markRestoring(session.localId, false);
    }
  };

  const restoreSelected = () => {
    const chosenFolders = archivedFolders.filter((folder) => folderSelection.has(folder.localId));
    const chosenSessions = archivedSessions.filter((session) => sessionSelection.has(session.localId));
    folderSelection.clear();
    sessionSelection.clear();
    void Promise.all([...chosenFolders.map(restoreFolder), ...chosenSessions.map(restoreSession)]);
  };

  const pageIds = { folders: shown.folders.map((folder) => folder.localId), sessions: shown.sessions.map((session) => session.localId) };
  const pageItemCount = pageIds.folders.length + pageIds.sessions.length;
  const selectedCount = folderSelection.ids.size + sessionSelection.ids.size;
  const pageSelected = pageIds.folders.filter(folderSelection.has).length + pageIds.sessions.filter(sessionSelection.has).length;
  const allOnPage = pageItemCount > 0 && pageSelected === pageItemCount;
  const checked = allOnPage ? true : selectedCount > 0 ? "indeterminate" : false;

  const items: { item: ArchiveItem; selection: Selection; onRestore: () => void }[] = [
    ...shown.folders.map((folder) => ({
      item: {
        kind: "folder" as const,
        id: folder.localId,
        title: folder.title,
        subtitle: t("common.sessionCount", { count: sessionCounts[folder.localId] ?? 0 }),
        icon: (
          <span className="inline-flex size-8 shrink-0 items-center justify-center rounded-md bg-muted text-muted-foreground">
            <FolderIcon aria-hidden className="size-4" />
          </span>
        ),
        created: folder.remoteCreatedAt || folder.localCreatedAt,
        restoreLabel: t("archive.restoreFolder", { title: folder.title }),
      },
      selection: folderSelection,
      onRestore: () => void restoreFolder(folder),
    })),
    ...shown.sessions.map((session) => ({
      item: {
        kind: "session" as const,
        id: session.localId,
        title: session.title,
        icon: <MediaIcon kind={mediaKind(session.uploads)} />,
        created: session.originalCreatedAt,
        restoreLabel: t("archive.restoreSession", { title: session.title }),
      },
      selection: sessionSelection,
      onRestore: () => void restoreSession(session),
    })),
  ];

  const variant = view === "list" ? "table" : "grid";
  const searching = search.trim() !== "";
  const empty =
    total === 0 ? (
      <EmptyState
        variant={variant}
        colSpan={tableColumnCount(COLUMNS)}
        title={searching ? t("common.noResults") : t("archive.emptyTitle")}
        description={searching ? t("common.nothingMatched", { query: search.trim() }) : t("archive.emptyDescription")}
      />
    ) : null;

  return (
    <div className="flex flex-col gap-6 p-4 sm:p-8">
      <ListPageHeader
        title={t("archive.title")}
        view={view}
        onViewChange={setView}
        search={search}
        onSearchChange={(text) => {
          setSearch(text);
          setPage(1);
        }}
        searchPlaceholder={t("archive.searchPlaceholder")}
        searchLabel={t("archive.searchPlaceholder")}
        tour={{ viewToggle: "archive-view-toggle", search: "archive-search" }}
      />
      <BulkActionToolbar
        variant="archive"
        count={selectedCount}
        onClear={() => {
          folderSelection.clear();
          sessionSelection.clear();
        }}
        onRestore={restoreSelected}
      />
      <LibrarySection
        bare
        title={t("archive.title")}
        columns={COLUMNS}
        actionsLabel={t("common.restore")}
        view={view}
        onViewChange={setView}
        sort={UNSORTED}
        selectAll={{
          checked,
          onChange: (tick) => {
            if (tick) {
              folderSelection.replace(pageIds.folders);
              sessionSelection.replace(pageIds.sessions);
            } else {
              folderSelection.clear();
              sessionSelection.clear();
            }
          },
        }}
        loading={syncState === "syncing" || sessionsLoading}
        loadingRows={pageSize}
        empty={empty}
        tour={{ list: "archive-list" }}
        footer={
          total > 0 && (
            <PaginationFooter
              showTotal
              page={shown.page}
              totalPages={shown.pageCount}
              totalCount={total}
              pageSize={pageSize}
              onPageChange={setPage}
              onPageSizeChange={(size) => {
                setPageSize(size);
                setPage(1);
              }}
            />
          )
        }
      >
        {items.map(({ item, selection, onRestore }) => (
          <ArchiveRow key={`${item.kind}-${item.id}`} item={item} selection={selection} restoring={restoring.has(item.id)} onRestore={onRestore} view={view} />
        ))}
      </LibrarySection>
    </div>
  );
}
