// The user's folders with their session counts. Loads drop their answers after a wipe.
import { useEffect } from "react";
import { create } from "zustand";
import { useShallow } from "zustand/react/shallow";
import { createLogger } from "../../app/core/logger.ts";
import { currentStoreGeneration, isCurrentStoreGeneration } from "../../app/services/store-generation.ts";
import { registerStoreReset } from "../../app/wipe/clear-user-data.ts";
import type { FolderSummary } from "./folder-records.ts";
import { createFolder as createFolderRequest, listFoldersWithCounts, unarchiveFolder } from "./folders-api.ts";
import { runSync, type SyncState } from "../../app/stores/store-sync.ts";

const log = createLogger("FolderStore");

interface FolderState {
  folders: FolderSummary[];
  sessionCounts: Record<string, number>;
  syncState: SyncState;
  error: string | null;
  lastSyncedAt: number | null;
}

export interface FolderStore extends FolderState {
  sync(): Promise<void>;
  refresh(): Promise<void>;
  refreshCounts(): Promise<void>;
  createFolder(title: string, isShared?: boolean): Promise<FolderSummary>;
  restoreFolder(localId: string): Promise<void>;
  reset(): void;
}

const initialState = (): FolderState => ({ folders: [], sessionCounts: {}, syncState: "idle", error: null, lastSyncedAt: null });

const countsOf = (folders: readonly FolderSummary[]) => Object.fromEntries(folders.map((folder) => [folder.localId, folder.sessionCount ?? 0]));

export const useFolderStore = create<FolderStore>()((set, get) => ({
  ...initialState(),

  sync() {
    return runSync(get, set, async () => {
      const folders = await listFoldersWithCounts();
      return { folders, sessionCounts: countsOf(folders) };
    }, "Failed to sync folders");
  },

  refresh() {
    set({ syncState: "idle" });
    return get().sync();
  },

  async refreshCounts() {
    const generation = currentStoreGeneration();
    try {
      const folders = await listFoldersWithCounts();
      if (!isCurrentStoreGeneration(generation)) return;
      const failed = new Set(folders.filter((folder) => folder.sessionCountFailed).map((folder) => folder.localId));
      set((state) => ({
        sessionCounts: countsOf(folders),
        folders: state.folders.map((folder) => (failed.has(folder.localId) === (folder.sessionCountFailed === true) ? folder : { ...folder, sessionCountFailed: failed.has(folder.localId) })),
      }));
    } catch (error) {
      log.warn("Failed to refresh folder session counts", error);
    }
  },

  async createFolder(title, isShared = false) {
    const generation = currentStoreGeneration();
    const folder = await createFolderRequest(title, crypto.randomUUID(), isShared);
    if (isCurrentStoreGeneration(generation)) {
      set((state) => ({ folders: [folder, ...state.folders], sessionCounts: { ...state.sessionCounts, [folder.localId]: 0 } }));
    }
    return folder;
  },

  async restoreFolder(localId) {
    const folder = get().folders.find((item) => item.localId === localId);
    if (!folder?.remoteId) return;
    const generation = currentStoreGeneration();
    await unarchiveFolder(folder.remoteId);
    if (!isCurrentStoreGeneration(generation)) return;
    set((state) => ({
      folders: state.folders.map((item) => (item.localId === localId ? { ...item, localArchivedAt: null, remoteArchivedAt: null } : item)),
    }));
  },

  reset() {
    set(initialState());
  },
}));

registerStoreReset("folders", () => useFolderStore.getState().reset());

/**
 * The folders `keep` keeps, worked out again only when the list changes: the lists are read on
 * every render of a page (the dashboard's, on every key typed in its search), and the same
 * answer is then the same array, which the shallow comparison passes at once.
 */
function keptFilter(keep: (folder: FolderSummary) => boolean): (state: FolderState) => FolderSummary[] {
  let from: readonly FolderSummary[] | null = null;
  let kept: FolderSummary[] = [];
  return (state) => {
    if (state.folders !== from) {
      from = state.folders;
      kept = state.folders.filter(keep);
    }
    return kept;
  };
}

export const selectOwnFolders = keptFilter((folder) => folder.remoteArchivedAt === null && !folder.remoteIsShared);
export const selectArchivedFolders = keptFilter((folder) => folder.remoteArchivedAt !== null);
export const selectSharedFolders = keptFilter((folder) => folder.remoteArchivedAt === null && folder.remoteIsShared);

export function useFoldersSync({ skip = false }: { skip?: boolean } = {}): void {
  useEffect(() => {
    if (!skip) void useFolderStore.getState().sync();
  }, [skip]);
}

// The lists keep their identity until their content changes, so screens re-render only then.
export function useOwnFolders() {
  const folders = useFolderStore(useShallow(selectOwnFolders));
  const sessionCounts = useFolderStore((state) => state.sessionCounts);
  const syncState = useFolderStore((state) => state.syncState);
  return { folders, sessionCounts, syncState };
}

export function useArchivedFolders() {
  const folders = useFolderStore(useShallow(selectArchivedFolders));
  const syncState = useFolderStore((state) => state.syncState);
  return { folders, syncState };
}

export function useSharedFolders() {
  const folders = useFolderStore(useShallow(selectSharedFolders));
  const sessionCounts = useFolderStore((state) => state.sessionCounts);
  const syncState = useFolderStore((state) => state.syncState);
  return { folders, sessionCounts, syncState };
}
