// The columns of the folder lists and what each sorts by.
import type { FolderSummary } from "../folders/folder-records.ts";
import { timeOf, type Column, type SortValue } from "../tables/index.ts";

export const OWN_FOLDER_COLUMNS: readonly Column[] = [
  { labelKey: "dashboard.name", key: "name", sortable: true },
  { labelKey: "dashboard.sessions", key: "sessions", sortable: true },
  { labelKey: "dashboard.created", key: "created", sortable: true },
];

const RECORD_COLUMN: Column = { labelKey: "dashboard.record", key: "record", sortable: false, className: "hidden md:table-cell" };

/** Shared folder lists; the owner column sorts only where `ownerSortable` (the dashboard section). */
export function sharedFolderColumns({ record, ownerSortable = false }: { record: boolean; ownerSortable?: boolean }): Column[] {
  return [
    { labelKey: "dashboard.name", key: "name", sortable: true },
    { labelKey: "dashboard.folderOwner", key: "owner", sortable: ownerSortable },
    { labelKey: "dashboard.sharedWith", key: "sharedWith", sortable: ownerSortable },
    ...(record ? [RECORD_COLUMN] : []),
    { labelKey: "dashboard.sessions", key: "sessions", sortable: true },
    { labelKey: "dashboard.created", key: "created", sortable: true },
  ];
}

export function folderSortValue(folder: FolderSummary, key: string, counts: Readonly<Record<string, number>>): SortValue {
  switch (key) {
    case "name":
      return folder.title;
    case "owner":
      return folder.sharedBy;
    case "sharedWith":
      return folder.sharedWithCount ?? 0;
    case "sessions":
      return counts[folder.localId] ?? 0;
    case "created":
      return timeOf(folder.remoteCreatedAt || folder.localCreatedAt);
    default:
      return null;
  }
}

/** Folders whose title holds the trimmed text, ignoring case. */
export function foldersMatching<T extends { title: string }>(folders: readonly T[], text: string): T[] {
  const wanted = text.trim().toLowerCase();
  return wanted === "" ? [...folders] : folders.filter((folder) => folder.title.toLowerCase().includes(wanted));
}

export function pageOf<T>(items: readonly T[], page: number, size: number): T[] {
  return items.slice((page - 1) * size, page * size);
}

export const pageCount = (total: number, size: number): number => Math.max(1, Math.ceil(total / size));
