// Audio peaks per session, kept under "vt-waveform-cache" so that a long recording's waveform is
// not decoded again on every visit.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { registerStoreReset } from "../../app/wipe/clear-user-data.ts";
import { validEntries, withEntry } from "./bounded-cache.ts";

export interface WaveformCacheEntry {
  sessionId: string;
  peaks: number[];
  /** The decoded audio's length in seconds. */
  duration: number;
  cachedAt: number;
}

export interface WaveformCache {
  cache: WaveformCacheEntry[];
  getPeaks(sessionId: string): { peaks: Float32Array; duration: number } | null;
  setPeaks(sessionId: string, peaks: ArrayLike<number>, duration: number): void;
  reset(): void;
}

function isEntry(value: unknown): value is WaveformCacheEntry {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry.sessionId === "string" &&
    Number.isFinite(entry.duration) &&
    (entry.duration as number) >= 0 &&
    Number.isFinite(entry.cachedAt) &&
    Array.isArray(entry.peaks) &&
    entry.peaks.every((peak) => Number.isFinite(peak))
  );
}

export const useWaveformCache = create<WaveformCache>()(
  persist(
    (set, get) => ({
      cache: [],
      getPeaks(sessionId) {
        const entry = get().cache.find((item) => item.sessionId === sessionId);
        return entry ? { peaks: Float32Array.from(entry.peaks), duration: entry.duration } : null;
      },
      setPeaks(sessionId, peaks, duration) {
        set({ cache: withEntry(get().cache, { sessionId, peaks: Array.from(peaks), duration, cachedAt: Date.now() }) });
      },
      reset: () => set({ cache: [] }),
    }),
    {
      name: "vt-waveform-cache",
      storage: createJSONStorage(() => localStorage),
      partialize: ({ cache }) => ({ cache }),
      merge: (persisted, current) => ({ ...current, cache: validEntries((persisted as { cache?: unknown } | null)?.cache, isEntry) }),
    },
  ),
);

registerStoreReset("waveform cache", () => useWaveformCache.getState().reset());
