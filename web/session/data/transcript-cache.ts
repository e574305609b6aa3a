// Built transcript HTML per session, kept under "vt-transcript-cache" so that reopening a long
// recording skips the build; an entry is used only for the exact inputs it was built from.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { createLogger } from "../../app/core/logger.ts";
import { registerStoreReset } from "../../app/wipe/clear-user-data.ts";
import { validEntries, withEntry } from "./bounded-cache.ts";
import { isAllowedTranscriptHtml } from "./transcript-html.ts";

const log = createLogger("TranscriptCache");

export interface WordTiming {
  globalIndex: number;
  startMs: number;
  endMs: number;
  blockIndex: number;
}

export interface TranscriptCacheEntry {
  sessionId: string;
  html: string;
  wordTimestampsJson: string;
  detectedSpeakers: string[];
  inputHash: string;
  cachedAt: number;
}

export interface CachedTranscript {
  html: string;
  wordTimestamps: WordTiming[];
  detectedSpeakers: string[];
}

export interface TranscriptCache {
  cache: TranscriptCacheEntry[];
  get(sessionId: string, inputHash: string): CachedTranscript | null;
  set(sessionId: string, inputHash: string, html: string, wordTimestamps: readonly WordTiming[], detectedSpeakers: readonly string[]): void;
  reset(): void;
}

const isText = (value: unknown): value is string => typeof value === "string";

function isEntry(value: unknown): value is TranscriptCacheEntry {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    isText(entry.sessionId) &&
    isText(entry.html) &&
    isText(entry.wordTimestampsJson) &&
    isText(entry.inputHash) &&
    Number.isFinite(entry.cachedAt) &&
    Array.isArray(entry.detectedSpeakers) &&
    entry.detectedSpeakers.every(isText)
  );
}

function isTiming(value: unknown): value is WordTiming {
  if (typeof value !== "object" || value === null) return false;
  const timing = value as Record<string, unknown>;
  return [timing.globalIndex, timing.startMs, timing.endMs, timing.blockIndex].every((field) => Number.isFinite(field));
}

export const useTranscriptCache = create<TranscriptCache>()(
  persist(
    (set, get) => ({
      cache: [],
      get(sessionId, inputHash) {
        const entry = get().cache.find((item) => item.sessionId === sessionId && item.inputHash === inputHash);
        if (!entry) return null;
        let wordTimestamps: unknown;
        try {
          wordTimestamps = JSON.parse(entry.wordTimestampsJson);
        } catch (error) {
          log.warn("Failed to parse cached transcript", error);
          return null;
        }
        if (!Array.isArray(wordTimestamps) || !wordTimestamps.every(isTiming)) {
          log.warn("Failed to parse cached transcript");
          return null;
        }
        if (!isAllowedTranscriptHtml(entry.html)) {
          log.warn("Cached transcript HTML holds markup the transcript never makes; rebuilding it");
          return null;
        }
        return { html: entry.html, wordTimestamps, detectedSpeakers: entry.detectedSpeakers };
      },
      set(sessionId, inputHash, html, wordTimestamps, detectedSpeakers) {
        const entry: TranscriptCacheEntry = {
          sessionId,
          html,
          wordTimestampsJson: JSON.stringify(wordTimestamps),
          detectedSpeakers: [...detectedSpeakers],
          inputHash,
          cachedAt: Date.now(),
        };
        set({ cache: withEntry(get().cache, entry) });
      },
      reset: () => set({ cache: [] }),
    }),
    {
      name: "vt-transcript-cache",
      storage: createJSONStorage(() => localStorage),
      partialize: ({ cache }) => ({ cache }),
      merge: (persisted, current) => ({ ...current, cache: validEntries((persisted as { cache?: unknown } | null)?.cache, isEntry) }),
    },
  ),
);

registerStoreReset("transcript cache", () => useTranscriptCache.getState().reset());
