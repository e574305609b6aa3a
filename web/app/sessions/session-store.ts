// The dashboard's list of loose, live sessions page by page, and the session search. Every
// load notes the store generation and drops its answer when a wipe came in between, so a list
// that was loading for the previous user never shows after a sign-out.
import { useEffect } from "react";
import { create } from "zustand";
import { createLogger } from "../core/logger.ts";
import type { Pagination } from "../records/envelope.ts";
import type { SessionOrderField, SessionSummary, SortDirection } from "../records/session-summary.ts";
import { currentStoreGeneration, isCurrentStoreGeneration } from "../services/store-generation.ts";
import { listSessions, moveSessionToFolder, type ListSessionsOptions } from "./sessions-api.ts";
import { registerStoreReset } from "../wipe/clear-user-data.ts";
import { runSync, type SyncState } from "../stores/store-sync.ts";

const log = createLogger("SessionStore");

export interface SearchSort {
  orderBy: SessionOrderField;
  order: SortDirection;
}

interface SessionState {
  pages: Record<number, SessionSummary[]>;
  pagination: Pagination | null;
  perPage: number;
  syncState: SyncState;
  error: string | null;
  lastSyncedAt: number | null;
  searchQuery: string;
  searchResults: SessionSummary[] | null;
  searchPagination: Pagination | null;
  searchState: SyncState;
  searchSort: SearchSort | null;
  searchMatchingFolderIds: string[];
}

export interface SessionStore extends SessionState {
  sync(): Promise<void>;
  refresh(): Promise<void>;
  fetchPage(page: number): Promise<void>;
  searchSessions(query: string, page?: number, sort?: SearchSort | null): Promise<void>;
  clearSearch(): void;
  setPerPage(perPage: number): Promise<void>;
  moveToFolder(localIds: readonly string[], folderId: string | null): Promise<void>;
  reset(): void;
}

const initialState = (): SessionState => ({
  pages: {},
  pagination: null,
  perPage: 5,
  syncState: "idle",
  error: null,
  lastSyncedAt: null,
  searchQuery: "",
  searchResults: null,
  searchPagination: null,
  searchState: "idle",
  searchSort: null,
  searchMatchingFolderIds: [],
});

/** Loose, live sessions, newest first. */
const LIST_FILTER = {
  orderBy: "createdAt",
  order: "desc",
  includeArchived: "exclude",
  includeDeleted: "exclude",
  includeSessionsInFolders: "exclude",
} as const satisfies ListSessionsOptions;

const clearedSearch = (): Partial<SessionState> => ({
  searchQuery: "",
  searchResults: null,
  searchPagination: null,
  searchMatchingFolderIds: [],
  searchSort: null,
  searchState: "idle",
});

let searchSequence = 0;

// The lists read only the size of the list from a page's pagination: a page warmed up in the
// background that finds the size unchanged leaves the record as it is, and the list undrawn.
const sameListSize = (held: Pagination | null, answered: Pagination | null) =>
  held !== null && answered !== null && held.total === answered.total && held.lastPage === answered.lastPage && held.perPage === answered.perPage;

// Advanced whenever the held pages are replaced (a sync, a new page size, a reset): a later page
// asked for before that is dropped when it answers.
let pagesEpoch = 0;
const pageLoads = new Map<number, { epoch: number; load: Promise<void> }>();

export const useSessionStore = create<SessionStore>()((set, get) => ({
  ...initialState(),

  sync() {
    return runSync(get, set, async () => {
      pagesEpoch += 1;
      const result = await listSessions({ ...LIST_FILTER, perPage: get().perPage, currentPage: 1 });
      return { pages: { 1: result.sessions }, pagination: result.pagination };
    }, "Failed to sync sessions");
  },

  refresh() {
    set({ syncState: "idle" });
    return get().sync();
  },

  fetchPage(page) {
    if (get().pages[page]) return Promise.resolve();
    const epoch = pagesEpoch;
    const running = pageLoads.get(page);
    if (running?.epoch === epoch) return running.load;
    const generation = currentStoreGeneration();
    const load = listSessions({ ...LIST_FILTER, perPage: get().perPage, currentPage: page }).then(
      (result) => {
        // Pages cut at another size, or listed before a newer load replaced them, no longer fit.
        if (!isCurrentStoreGeneration(generation) || epoch !== pagesEpoch) return;
        set((state) => ({ pages: { ...state.pages, [page]: result.sessions }, pagination: sameListSize(state.pagination, result.pagination) ? state.pagination : (result.pagination ?? state.pagination) }));
      },
      (error: unknown) => log.warn("Failed to fetch sessions page", error),
    );
    const entry = { epoch, load };
    pageLoads.set(page, entry);
    void load.finally(() => {
      if (pageLoads.get(page) === entry) pageLoads.delete(page);
    });
    return load;
  },

  async searchSessions(query, page = 1, sort = get().searchSort) {
    const trimmed = query.trim();
    if (trimmed === "") {
      get().clearSearch();
      return;
    }
    searchSequence += 1;
    const sequence = searchSequence;
    const generation = currentStoreGeneration();
    const stillCurrent = () => sequence === searchSequence && isCurrentStoreGeneration(generation);
    set({ searchQuery: trimmed, searchState: "syncing", searchSort: sort });
    try {
      const result = await listSessions({
        search: trimmed,
        perPage: get().perPage,
        currentPage: page,
        orderBy: sort?.orderBy ?? "createdAt",
        order: sort?.order ?? "desc",
        includeArchived: "exclude",
        includeDeleted: "exclude",
        includeSessionsInFolders: "exclude",
      });
      if (!stillCurrent()) return;
      set({ searchResults: result.sessions, searchPagination: result.pagination, searchMatchingFolderIds: result.matchingFolderIds, searchState: "done" });
    } catch (error) {
      if (!stillCurrent()) return;
      log.warn("Session search failed", error);
      set({ searchState: "error" });
    }
  },

  clearSearch() {
    searchSequence += 1;
    set(clearedSearch());
  },

  async setPerPage(perPage) {
    pagesEpoch += 1;
    set({ perPage, pages: {}, pagination: null, syncState: "idle" });
    const query = get().searchQuery;
    await Promise.all([get().sync(), query === "" ? undefined : get().searchSessions(query, 1)]);
  },

  async moveToFolder(localIds, folderId) {
    const { pages, searchResults } = get();
    const held = [...Object.values(pages).flat(), ...(searchResults ?? [])];
    const wanted = new Set(localIds);
    const remoteIds = new Set<string>();
    for (const session of held) if (wanted.has(session.localId) && session.remoteId !== null) remoteIds.add(session.remoteId);
    const generation = currentStoreGeneration();
    await Promise.all([...remoteIds].map((remoteId) => moveSessionToFolder(remoteId, folderId)));
    if (!isCurrentStoreGeneration(generation)) return;
    set((state) => ({
      pages: Object.fromEntries(Object.entries(state.pages).map(([page, sessions]) => [page, sessions.filter((session) => !wanted.has(session.localId))])),
    }));
  },

  reset() {
    searchSequence += 1;
    pagesEpoch += 1;
    set(initialState());
  },
}));

registerStoreReset("sessions", () => useSessionStore.getState().reset());

const EMPTY_PAGE: SessionSummary[] = [];

export function useSessionsSync({ skip = false }: { skip?: boolean } = {}): void {
  useEffect(() => {
    if (!skip) void useSessionStore.getState().sync();
  }, [skip]);
}

export function useSessionsPage(page: number): { sessions: SessionSummary[]; pagination: Pagination | null; syncState: SyncState } {
  const sessions = useSessionStore((state) => state.pages[page] ?? EMPTY_PAGE);
  const loaded = useSessionStore((state) => state.pages[page] !== undefined);
  const pagination = useSessionStore((state) => state.pagination);
  const syncState = useSessionStore((state) => state.syncState);
  // Again whenever the held pages lose it (a refresh keeps only page 1).
  useEffect(() => {
    if (page > 1 && !loaded) void useSessionStore.getState().fetchPage(page);
  }, [page, loaded]);
  // A later page arrives after the sync: until it does it is loading, not a page of no sessions.
  return { sessions, pagination, syncState: syncState === "done" && !loaded ? "syncing" : syncState };
}
