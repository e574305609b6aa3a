// The load that fills a list store: never two at once, only the newest one lands, and dropped
// without a trace when a wipe came in between (the store then belongs to nobody, or to the next user).
import { currentStoreGeneration, isCurrentStoreGeneration } from "../services/store-generation.ts";

export type SyncState = "idle" | "syncing" | "done" | "error";

export interface SyncFields {
  syncState: SyncState;
  error: string | null;
  lastSyncedAt: number | null;
}

// A refresh may start a load while an older one still runs; only the newest may land, so each
// store (known by its getter) numbers its loads.
const latestLoad = new WeakMap<object, number>();

export async function runSync<S extends SyncFields>(
  get: () => S,
  set: (partial: Partial<S>) => void,
  load: () => Promise<Partial<S>>,
  fallbackMessage: string,
): Promise<void> {
  if (get().syncState === "syncing") return;
  const generation = currentStoreGeneration();
  const sequence = (latestLoad.get(get) ?? 0) + 1;
  latestLoad.set(get, sequence);
  const stillCurrent = () => isCurrentStoreGeneration(generation) && latestLoad.get(get) === sequence;
  set({ syncState: "syncing", error: null } as Partial<S>);
  try {
    const loaded = await load();
    if (!stillCurrent()) return;
    set({ ...loaded, syncState: "done", lastSyncedAt: Date.now() });
  } catch (error) {
    if (!stillCurrent()) return;
    set({ syncState: "error", error: error instanceof Error && error.message !== "" ? error.message : fallbackMessage } as Partial<S>);
  }
}
