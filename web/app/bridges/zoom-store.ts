// The zoom level shared by every window, kept under "vt-zoom". Zooming steps from the stored
// level rather than this window's own, so two windows that zoom at once end on the last write.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { createLogger } from "../core/logger.ts";
import { readLocal } from "../services/safe-storage.ts";
import { DEFAULT_ZOOM, snapZoomLevel, stepZoomLevel } from "./zoom-levels.ts";

const log = createLogger("ZoomStore");

export const ZOOM_STORAGE_KEY = "vt-zoom";

export interface ZoomStore {
  zoomLevel: number;
  /** Moves with every explicit zoom action, so an unchanged level is applied again. */
  applyRevision: number;
  setZoomLevel(level: number): void;
  zoomIn(): void;
  zoomOut(): void;
  resetZoom(): void;
  syncFromStorage(): void;
}

/** The stored level when it is a finite number; nothing when absent or not in shape. */
export function readPersistedZoom(): number | undefined {
  let text: string | null;
  try {
    text = globalThis.localStorage.getItem(ZOOM_STORAGE_KEY);
  } catch {
    log.warn("Could not read the stored zoom level");
    return undefined;
  }
  if (text === null) return undefined;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    log.warn("Could not read the stored zoom level");
    return undefined;
  }
  const level = (stored as { state?: { zoomLevel?: unknown } } | null)?.state?.zoomLevel;
  if (typeof level === "number" && Number.isFinite(level)) return level;
  log.warn(
    `Stored zoom at "${ZOOM_STORAGE_KEY}" is not in the expected { state: { zoomLevel } } shape; falling back to this window's level. If the persist config changed, update readPersistedZoom.`,
  );
  return undefined;
}

// Set while this window takes over a level another window stored. Writing it back would be an
// echo: storage reaches the other windows asynchronously, so the echo could land after, and
// undo, a newer level the other window has stored meanwhile.
let following = false;

const zoomStorage = createJSONStorage<Pick<ZoomStore, "zoomLevel">>(() => ({
  getItem: (key) => localStorage.getItem(key),
  setItem: (key, value) => {
    if (!following) localStorage.setItem(key, value);
  },
  removeItem: (key) => localStorage.removeItem(key),
}));

export const useZoomStore = create<ZoomStore>()(
  persist(
    (set, get) => {
      const step = (direction: "in" | "out") => {
        const from = readPersistedZoom() ?? get().zoomLevel;
        set((state) => ({ zoomLevel: stepZoomLevel(from, direction), applyRevision: state.applyRevision + 1 }));
      };
      return {
        zoomLevel: DEFAULT_ZOOM,
        applyRevision: 0,
        setZoomLevel: (level) => set((state) => ({ zoomLevel: snapZoomLevel(level), applyRevision: state.applyRevision + 1 })),
        zoomIn: () => step("in"),
        zoomOut: () => step("out"),
        resetZoom: () => set((state) => ({ zoomLevel: DEFAULT_ZOOM, applyRevision: state.applyRevision + 1 })),
        syncFromStorage() {
          const stored = readPersistedZoom();
          if (stored === undefined) return;
          const level = snapZoomLevel(stored);
          if (level === get().zoomLevel) return;
          following = true;
          try {
            set({ zoomLevel: level });
          } finally {
            following = false;
          }
        },
      };
    },
    {
      name: ZOOM_STORAGE_KEY,
      version: 0,
      storage: zoomStorage,
      partialize: (state) => ({ zoomLevel: state.zoomLevel }),
      merge: (stored, current) => {
        const level = (stored as { zoomLevel?: unknown } | null)?.zoomLevel;
        return { ...current, zoomLevel: typeof level === "number" ? snapZoomLevel(level) : DEFAULT_ZOOM };
      },
      // A stored level off the presets is written back snapped, so every window reads the same.
      onRehydrateStorage: () => (state) => {
        if (!state) return;
        const raw = readLocal(ZOOM_STORAGE_KEY) === null ? undefined : readPersistedZoom();
        if (raw !== undefined && raw !== state.zoomLevel) state.setZoomLevel(state.zoomLevel);
      },
    },
  ),
);
