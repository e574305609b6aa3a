// The dashboard's section of shared folders: sortable, searchable with the dashboard's search,
// paged from 5, read-only for people who are not instructors, with the sharing dialog.
import { useEffect, useMemo, useState } from "react";
import { useRowTexts } from "../tables/row-texts.ts";
import type { FolderSummary } from "../folders/folder-records.ts";
import { folderCapabilities } from "../folders/folder-records.ts";
import { archiveFolderWithToast } from "../folder-pages/archive-folder.ts";
import { folderSortValue, pageCount, pageOf, sharedFolderColumns } from "../folder-pages/folder-columns.ts";
import { FolderCard, FolderRow, type FolderActions } from "../folder-pages/folder-row.tsx";
import { clientSort, EmptyState, LibrarySection, nextSort, PaginationFooter, selectAllState, tableColumnCount, UNSORTED, useRowsNearView, type ListView, type Selection, type SortState } from "../tables/index.ts";
import { viewerAccess } from "./access-functions.ts";
import { ShareFolderDialog } from "./access-dialog.tsx";

export const SHARED_SECTION_PAGE_SIZE = 5;

export interface SharedFoldersSectionProps {
  folders: readonly FolderSummary[];
  sessionCounts: Readonly<Record<string, number>>;
  syncing: boolean;
  instructor: boolean;
  currentUserName: string | null;
  /** The dashboard's search: its text and the folders the server matched. */
  search: { query: string; matchingFolderIds: readonly string[] };
  onClearSearch: () => void;
  selection: Selection;
  /** While sessions or own folders are selected. */
  selectionDisabled: boolean;
  onOpen: (folder: FolderSummary) => void;
  onRecord: (folder: FolderSummary) => void;
  onRename?: (folder: FolderSummary) => void;
  onDrop?: FolderActions["onDrop"];
  onCreateShared: () => void;
  onViewAll?: () => void;
}

export function SharedFoldersSection(props: SharedFoldersSectionProps) {
  const { folders, sessionCounts, syncing, instructor, currentUserName, search, onClearSearch, selection, selectionDisabled } = props;
  const t = useRowTexts();
  const [sort, setSort] = useState<SortState>(UNSORTED);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(SHARED_SECTION_PAGE_SIZE);
  const [view, setView] = useState<ListView>("list");
  const [sharing, setSharing] = useState<FolderSummary | null>(null);
  const [sharingOpen, setSharingOpen] = useState(false);

  const query = search.query.trim().toLowerCase();
  const searching = query !== "";
  useEffect(() => setPage(1), [query]);

  const filtered = useMemo(() => {
    const matching = searching ? folders.filter((folder) => folder.title.toLowerCase().includes(query) || search.matchingFolderIds.includes(folder.localId)) : folders;
    return clientSort(matching, sort, (folder, key) => folderSortValue(folder, key, sessionCounts));
  }, [folders, searching, query, search.matchingFolderIds, sort, sessionCounts]);
  const totalPages = pageCount(filtered.length, pageSize);
  const shownPage = Math.min(page, totalPages);
  const title = instructor ? t("dashboard.ownedSharedFolders") : t("dashboard.sharedFolders");
  const readOnly = !instructor;
  const recordColumn = folders.some((folder) => folderCapabilities(folder).canRecord);
  // Kept, so the header cells (memoised) skip the render of every key typed in the search.
  const columns = useMemo(() => sharedFolderColumns({ record: recordColumn, ownerSortable: true }), [recordColumn]);
  // A search lists every match (there is no footer to page with), drawn as the reader scrolls to them.
  const variant = view === "list" ? "table" : "grid";
  const colSpan = tableColumnCount(columns);
  const nearView = useRowsNearView(searching ? filtered.length : 0, query, variant, colSpan);
  const shown = searching ? filtered.slice(0, nearView.limit) : pageOf(filtered, shownPage, pageSize);

  const actions: FolderActions = {
    onOpen: props.onOpen,
    onRecord: props.onRecord,
    onArchive: (folder) => void archiveFolderWithToast(folder, "Failed to archive shared folder"),
    onShare: (folder) => {
      setSharing(folder);
      setSharingOpen(true);
    },
    ...(props.onRename ? { onRename: props.onRename } : {}),
    ...(props.onDrop && !readOnly ? { onDrop: props.onDrop } : {}),
  };

  let empty: React.ReactNode = null;
  if (filtered.length === 0) {
    if (searching) empty = <EmptyState variant={variant} colSpan={colSpan} title={t("common.noResults")} description={t("common.nothingMatched", { query: search.query.trim() })} actions={[{ label: t("common.clearSearch"), onClick: onClearSearch }]} />;
    else if (instructor) empty = <EmptyState variant={variant} colSpan={colSpan} title={t("dashboard.noSharedFoldersOwned")} description={t("dashboard.noSharedFoldersOwnedDescription")} actions={[{ label: t("dashboard.createSharedFolder"), onClick: props.onCreateShared }]} />;
    else empty = <EmptyState variant={variant} colSpan={colSpan} title={t("dashboard.noSharedFolders")} description={t("dashboard.noSharedFoldersDescription")} />;
  }

  const item = (folder: FolderSummary) => {
    const itemProps = {
      key: folder.localId,
      folder,
      sessionCount: folder.sessionCountFailed ? null : (sessionCounts[folder.localId] ?? 0),
      readOnly,
      recordColumn,
      currentUserName,
      actions,
      selection: { selected: selection.has(folder.localId), disabled: selectionDisabled, onChange: (selected: boolean) => selection.set(folder.localId, selected) },
    } as const;
    return view === "list" ? <FolderRow {...itemProps} /> : <FolderCard {...itemProps} />;
  };

  return (
    <>
      <LibrarySection
        title={title}
        count={filtered.length}
        columns={columns}
        view={view}
        onViewChange={setView}
        sort={sort}
        onSort={(key) => setSort((current) => nextSort(current, key))}
        readOnly={readOnly}
        onViewAll={props.onViewAll}
        selectHeader={readOnly ? t("dashboard.select") : undefined}
        selectAll={{
          checked: selectAllState(filtered.filter((folder) => selection.has(folder.localId)).length, filtered.length),
          disabled: selectionDisabled,
          onChange: (checked) => (checked ? selection.replace(filtered.map((folder) => folder.localId)) : selection.clear()),
        }}
        loading={syncing && folders.length === 0}
        loadingRows={pageSize}
        empty={empty}
        footer={
          !searching && filtered.length > 0 ? (
            <PaginationFooter
              page={shownPage}
              totalPages={totalPages}
              totalCount={filtered.length}
              pageSize={pageSize}
              onPageChange={setPage}
              onPageSizeChange={(size) => {
                setPageSize(size);
                setPage(1);
              }}
            />
          ) : null
        }
      >
        {shown.map(item)}
        {nearView.marker}
      </LibrarySection>
      {sharing && <ShareFolderDialog open={sharingOpen} onOpenChange={setSharingOpen} folderId={sharing.remoteId} folderTitle={sharing.title} {...viewerAccess} />}
    </>
  );
}
