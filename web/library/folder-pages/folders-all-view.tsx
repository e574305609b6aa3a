// "/folders" (own folders) and "/shared-folders" (shared ones): every folder of that kind, with a
// title search, client sorting, pages, archive, and the sharing dialog for instructors.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { createLogger } from "../../app/core/logger.ts";
import { isInstructor } from "../../app/records/user.ts";
import { folderCapabilities, type FolderSummary } from "../folders/folder-records.ts";
import { useFolderStore, useFoldersSync, useOwnFolders, useSharedFolders } from "../folders/folder-store.ts";
import { archiveFolder, updateFolder } from "../folders/folders-api.ts";
import { RenameDialog } from "../dialogs/rename-dialog.tsx";
import { ShareFolderDialog, viewerAccess } from "../sharing/index.ts";
import {
  BulkActionToolbar,
  clientSort,
  EmptyState,
  LibrarySection,
  ListPageHeader,
  nextSort,
  PaginationFooter,
  selectAllState,
  tableColumnCount,
  UNSORTED,
  useSelection,
  type ListView,
  type SortState,
} from "../tables/index.ts";
import { archiveFolderWithToast } from "./archive-folder.ts";
import { folderSortValue, foldersMatching, OWN_FOLDER_COLUMNS, pageCount, pageOf, sharedFolderColumns } from "./folder-columns.ts";
import { FolderCard, FolderRow, type FolderActions } from "./folder-row.tsx";

const log = createLogger("FoldersAllView");

export const FOLDERS_PAGE_SIZE = 10;

/** The shown count of a folder: null when its detail could not be read. */
export const shownCount = (folder: FolderSummary, counts: Readonly<Record<string, number>>): number | null => (folder.sessionCountFailed ? null : (counts[folder.localId] ?? 0));

export function FoldersAllView({ shared }: { shared: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useAuthStore((state) => state.user);
  const instructor = isInstructor(user);
  const own = useOwnFolders();
  const sharedFolders = useSharedFolders();
  const { folders, sessionCounts, syncState } = shared ? sharedFolders : own;
  useFoldersSync();

  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<SortState>(UNSORTED);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(FOLDERS_PAGE_SIZE);
  const [view, setView] = useState<ListView>("list");
  const [busy, setBusy] = useState<string | null>(null);
  const [sharing, setSharing] = useState<FolderSummary | null>(null);
  const [sharingOpen, setSharingOpen] = useState(false);
  const [renaming, setRenaming] = useState<FolderSummary | null>(null);
  const [renameOpen, setRenameOpen] = useState(false);
  const selection = useSelection();

  const title = shared ? (instructor ? t("dashboard.ownedSharedFolders") : t("dashboard.sharedFolders")) : t("dashboard.myFolders");
  const readOnly = shared && !instructor;
  const recordColumn = shared && folders.some((folder) => folderCapabilities(folder).canRecord);
  const columns = shared ? sharedFolderColumns({ record: recordColumn }) : OWN_FOLDER_COLUMNS;

  const filtered = useMemo(() => clientSort(foldersMatching(folders, query), sort, (folder, key) => folderSortValue(folder, key, sessionCounts)), [folders, query, sort, sessionCounts]);
  const totalPages = pageCount(filtered.length, pageSize);
  const shownPage = Math.min(page, totalPages);
  const shown = pageOf(filtered, shownPage, pageSize);

  useEffect(() => selection.keepOnly(filtered.map((folder) => folder.localId)), [filtered, selection.keepOnly]);

  const archiveSelected = async () => {
    const chosen = filtered.filter((folder) => selection.has(folder.localId));
    setBusy(t("dashboard.archiving", { count: chosen.length }));
    try {
      const results = await Promise.allSettled(chosen.map((folder) => archiveFolder(folder.remoteId)));
      await useFolderStore.getState().refresh();
      const failures = results.filter((result) => result.status === "rejected");
      // A failed bulk archive keeps the selection, so the user can try again.
      if (failures.length === 0) selection.clear();
      else log.warn("Failed to archive folder", failures[0]!.reason);
    } finally {
      setBusy(null);
    }
  };

  const mayArchive = !shared || instructor;
  const rename = (folder: FolderSummary) => {
    setRenaming(folder);
    setRenameOpen(true);
  };
  const actions: FolderActions = {
    ...(readOnly ? {} : { onRename: rename }),
    onOpen: (folder) => void navigate({ to: "/folder/$folderId", params: { folderId: folder.localId } }),
    ...(shared ? { onRecord: (folder: FolderSummary) => void navigate({ to: "/instructorpodium", search: { sharedfolder: folder.remoteId } }) } : {}),
    ...(mayArchive ? { onArchive: (folder: FolderSummary) => void archiveFolderWithToast(folder, "Failed to archive folder") } : {}),
    ...(shared && instructor
      ? {
          onShare: (folder: FolderSummary) => {
            setSharing(folder);
            setSharingOpen(true);
          },
        }
      : {}),
  };

  const changeQuery = (text: string) => {
    setQuery(text);
    setPage(1);
  };
  const variant = view === "list" ? "table" : "grid";
  const colSpan = tableColumnCount(columns);
  let empty: React.ReactNode = null;
  if (filtered.length === 0) {
    empty =
      query.trim() !== "" ? (
        <EmptyState variant={variant} colSpan={colSpan} title={t("common.noResults")} description={t("common.nothingMatched", { query: query.trim() })} />
      ) : (
        <EmptyState variant={variant} colSpan={colSpan} title={t("dashboard.noFolders")} description={t("dashboard.noFoldersDescription")} />
      );
  }
  const loading = folders.length === 0 && (syncState === "idle" || syncState === "syncing");
  const fullName = user?.name?.fullName ?? null;

  const item = (folder: FolderSummary) => {
    const props = {
      key: folder.localId,
      folder,
      sessionCount: shownCount(folder, sessionCounts),
      readOnly,
      recordColumn,
      currentUserName: fullName,
      actions,
      selection: { selected: selection.has(folder.localId), onChange: (selected: boolean) => selection.set(folder.localId, selected) },
    } as const;
    return view === "list" ? <FolderRow {...props} /> : <FolderCard {...props} />;
  };

  return (
    <div className="flex flex-col gap-6 p-4 sm:p-8">
      <ListPageHeader title={title} view={view} onViewChange={setView} search={query} onSearchChange={changeQuery} searchPlaceholder={t("dashboard.searchPlaceholder")} searchLabel={t("dashboard.searchAriaLabel")} />
      {!readOnly && (
        <BulkActionToolbar
          count={selection.ids.size}
          busy={busy !== null}
          busyLabel={busy ?? undefined}
          onClear={selection.clear}
          onRename={() => {
            const chosen = filtered.find((folder) => selection.has(folder.localId));
            if (chosen) rename(chosen);
          }}
          onArchive={mayArchive ? () => void archiveSelected() : undefined}
        />
      )}
      <LibrarySection
        bare
        title={title}
        columns={columns}
        view={view}
        onViewChange={setView}
        sort={sort}
        onSort={(key) => setSort((current) => nextSort(current, key))}
        readOnly={readOnly}
        selectHeader={readOnly ? t("dashboard.select") : undefined}
        selectAll={{
          checked: selectAllState(filtered.filter((folder) => selection.has(folder.localId)).length, filtered.length),
          onChange: (checked) => (checked ? selection.replace(filtered.map((folder) => folder.localId)) : selection.clear()),
        }}
        loading={loading}
        loadingRows={pageSize}
        empty={empty}
        footer={
          filtered.length > 0 ? (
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
      </LibrarySection>
      {sharing && <ShareFolderDialog open={sharingOpen} onOpenChange={setSharingOpen} folderId={sharing.remoteId} folderTitle={sharing.title} {...viewerAccess} />}
      {renaming && (
        <RenameDialog
          open={renameOpen}
          onOpenChange={setRenameOpen}
          currentName={renaming.title}
          itemType="folder"
          onConfirm={async (title) => {
            await updateFolder({ remoteFolderId: renaming.remoteId, title });
            await useFolderStore.getState().refresh();
          }}
        />
      )}
    </div>
  );
}
