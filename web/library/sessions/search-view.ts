// The session search as the library lists show it: which state the list is in, which sort goes
// to the server, and which folders match.
import type { SearchSort } from "../../app/sessions/session-store.ts";
import type { SyncState } from "../../app/stores/store-sync.ts";
import { UNSORTED, type SortState } from "../tables/sort.ts";

export type SearchViewState = "list" | "pending" | "failed" | "results";

export const SEARCH_DEBOUNCE_MS = 400;

/** The columns the server can order a search by. */
export const SEARCH_SORT_FIELDS: Readonly<Record<string, SearchSort["orderBy"]>> = { name: "title", created: "createdAt" };

/** The sort keys that cannot sort while searching. */
export const SEARCH_UNSORTABLE_KEYS: readonly string[] = ["notesStatus", "files"];

export function searchViewState(query: string, results: readonly unknown[] | null, searchState: SyncState): SearchViewState {
  if (query.trim() === "") return "list";
  if (results !== null) return "results";
  return searchState === "error" ? "failed" : "pending";
}

/** The server form of a sort, or null (the server's newest-first) for unsorted or unmapped columns. */
export function serverSearchSort(sort: SortState): SearchSort | null {
  const orderBy = Object.hasOwn(SEARCH_SORT_FIELDS, sort.key) ? SEARCH_SORT_FIELDS[sort.key] : undefined;
  if (!orderBy || sort.direction === null) return null;
  return { orderBy, order: sort.direction };
}

/** What a sort looks like while searching: unmapped columns show unsorted. */
export function shownSearchSort(sort: SortState): SortState {
  return serverSearchSort(sort) ? sort : UNSORTED;
}

/** Folders whose title contains the query (ignoring case) or that the search answer named. */
export function matchesFolder(folder: { title: string; remoteId: string | null }, query: string, matchingFolderIds: readonly string[]): boolean {
  const needle = query.trim().toLowerCase();
  if (needle === "") return true;
  return folder.title.toLowerCase().includes(needle) || (folder.remoteId !== null && matchingFolderIds.includes(folder.remoteId));
}
