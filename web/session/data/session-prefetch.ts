// The short-lived cache that the library screens fill so that a listed session opens at once:
// up to five entries of at most 300 s, in memory and mirrored to sessionStorage for reloads.
import { z } from "zod";
import { createLogger } from "../../app/core/logger.ts";
import { registerSessionPrefetchClear, SESSION_PREFETCH_KEY } from "../../app/wipe/clear-user-data.ts";
import { findMediaUpload } from "../../app/records/uploads.ts";
import { normaliseSessionDetail, rawSessionDetailSchema, type SessionDetail } from "../../app/records/session-detail.ts";
import { BOOKMARK_COLOURS, listBookmarks, type Bookmark } from "./bookmark.ts";
import { fetchDefaultTranscript, fetchPresignedUrl, fetchSessionDetail } from "./session-requests.ts";
import type { TranscriptWord } from "./transcript-word.ts";

const log = createLogger("SessionPrefetch");

export const PREFETCH_STORAGE_KEY = SESSION_PREFETCH_KEY;
export const PREFETCH_TTL_MS = 300_000;
export const PREFETCH_MAX_ENTRIES = 5;
/** How long the write of a prefetched answer to sessionStorage waits for more answers to take along. */
export const PREFETCH_WRITE_PAUSE_MS = 1_000;
/** Then the longest it waits for an idle moment. */
export const PREFETCH_WRITE_TIMEOUT_MS = 2_000;

export interface SessionPrefetch {
  sessionDetail: SessionDetail;
  transcript: TranscriptWord[];
  audioUrl: string | null;
  bookmarks: Bookmark[];
  fetchedAt: number;
}

// What sessionStorage gives back is checked before any of it is used as a session.
const storedEntrySchema = z.object({
  sessionDetail: rawSessionDetailSchema.transform(normaliseSessionDetail),
  transcript: z.array(z.looseObject({ text: z.string(), start: z.number(), end: z.number() })),
  audioUrl: z.string().nullable(),
  bookmarks: z.array(
    z.object({
      id: z.string(),
      uploadId: z.string().optional(),
      timestamp: z.number(),
      wordIndex: z.number().nullable(),
      colour: z.enum(BOOKMARK_COLOURS),
      updatedAt: z.string(),
    }),
  ),
  fetchedAt: z.number(),
});
const storedCacheSchema = z.array(z.tuple([z.string(), storedEntrySchema]));

const cache = new Map<string, SessionPrefetch>();
const inFlight = new Set<string>();
const running = new Set<Promise<void>>();
let generation = 0;

// A prefetch's answer is written out a moment later, in idle time, so that the answers of a page
// (taken one after another) fold into one write: each write serialises the whole cache,
// transcripts and all, and the answers land while the list is being scrolled. A page being left
// writes what is still waiting.
let pendingWrite: { cancel: () => void; done: Promise<void> } | null = null;

function afterPauseWhenIdle(run: () => void): () => void {
  let cancelIdle = () => {};
  const timer = setTimeout(() => {
    if (typeof globalThis.requestIdleCallback !== "function") return run();
    const handle = globalThis.requestIdleCallback(run, { timeout: PREFETCH_WRITE_TIMEOUT_MS });
    cancelIdle = () => globalThis.cancelIdleCallback(handle);
  }, PREFETCH_WRITE_PAUSE_MS);
  return () => {
    clearTimeout(timer);
    cancelIdle();
  };
}

function dropPendingWrite(): void {
  pendingWrite?.cancel();
  pendingWrite = null;
}

function persistWhenIdle(): void {
  if (pendingWrite) return;
  let settle = () => {};
  const done = new Promise<void>((resolve) => (settle = resolve));
  const cancel = afterPauseWhenIdle(() => {
    pendingWrite = null;
    persist();
    settle();
  });
  pendingWrite = {
    cancel: () => {
      cancel();
      settle();
    },
    done,
  };
}

function persist(): void {
  dropPendingWrite();
  try {
    globalThis.sessionStorage.setItem(PREFETCH_STORAGE_KEY, JSON.stringify([...cache.entries()]));
  } catch (error) {
    log.warn("Failed to persist prefetch cache to sessionStorage", error);
  }
}

const isFresh = (entry: SessionPrefetch, now = Date.now()) => now - entry.fetchedAt < PREFETCH_TTL_MS;

/** Refills the map from sessionStorage, keeping fresh entries; runs when the module loads. */
export function restorePrefetchCache(): void {
  cache.clear();
  let text: string | null = null;
  try {
    text = globalThis.sessionStorage?.getItem(PREFETCH_STORAGE_KEY) ?? null;
  } catch {
    text = null;
  }
  if (text === null) return;
  try {
    const pairs = storedCacheSchema.parse(JSON.parse(text));
    for (const [id, entry] of pairs) if (isFresh(entry)) cache.set(id, entry);
  } catch (error) {
    cache.clear();
    log.warn("Failed to parse prefetch cache from sessionStorage", error);
  }
}

function evict(): void {
  while (cache.size > PREFETCH_MAX_ENTRIES) {
    let oldest: string | null = null;
    let oldestAt = Infinity;
    for (const [id, entry] of cache) {
      if (entry.fetchedAt < oldestAt) {
        oldest = id;
        oldestAt = entry.fetchedAt;
      }
    }
    if (oldest === null) return;
    cache.delete(oldest);
  }
}

function store(sessionId: string, entry: SessionPrefetch): void {
  cache.set(sessionId, entry);
  evict();
  persistWhenIdle();
}

export function getPrefetchedSession(sessionId: string): SessionPrefetch | null {
  const entry = cache.get(sessionId);
  if (!entry) return null;
  if (!isFresh(entry)) {
    cache.delete(sessionId);
    persist();
    return null;
  }
  return entry;
}

const valueOf = <T>(result: PromiseSettledResult<T>, fallback: T): T => (result.status === "fulfilled" ? result.value : fallback);

async function prefetch(sessionId: string, noted: number): Promise<void> {
  try {
    const sessionDetail = await fetchSessionDetail(sessionId);
    if (noted !== generation) return;
    const media = findMediaUpload(sessionDetail.uploads);
    if (!media) {
      store(sessionId, { sessionDetail, transcript: [], audioUrl: null, bookmarks: [], fetchedAt: Date.now() });
      return;
    }
    const [bookmarks, audioUrl, transcript] = await Promise.allSettled([
      listBookmarks(media.id),
      fetchPresignedUrl(media.id),
      fetchDefaultTranscript(media.id),
    ]);
    if (noted !== generation) return;
    store(sessionId, {
      sessionDetail,
      transcript: valueOf(transcript, []),
      audioUrl: valueOf<string | null>(audioUrl, null),
      bookmarks: valueOf(bookmarks, []),
      fetchedAt: Date.now(),
    });
  } catch (error) {
    log.warn("Session prefetch failed", error);
  } finally {
    // A clear in between emptied the set already, and a newer prefetch of the id may be out.
    if (noted === generation) inFlight.delete(sessionId);
  }
}

/**
 * Starts a background prefetch unless the session has an entry or one is on its way; settles
 * when the requests started here have (the write to sessionStorage may still wait).
 */
export function prefetchSession(sessionId: string): Promise<void> {
  if (cache.has(sessionId) || inFlight.has(sessionId)) return Promise.resolve();
  inFlight.add(sessionId);
  const work = prefetch(sessionId, generation);
  running.add(work);
  void work.finally(() => running.delete(work));
  return work;
}

/** Settles when every prefetch started so far has finished and been written (for callers that must wait, and tests). */
export async function prefetchesSettled(): Promise<void> {
  while (running.size > 0 || pendingWrite) {
    await Promise.all([...running]);
    await pendingWrite?.done;
  }
}

export function prefetchSessions(sessionIds: readonly string[]): void {
  for (const id of sessionIds.slice(0, PREFETCH_MAX_ENTRIES)) prefetchSession(id);
}

export function invalidatePrefetchedSession(sessionId: string): void {
  cache.delete(sessionId);
  persist();
}

export function clearSessionPrefetch(): void {
  generation += 1;
  dropPendingWrite();
  cache.clear();
  inFlight.clear();
  try {
    globalThis.sessionStorage.removeItem(PREFETCH_STORAGE_KEY);
  } catch (error) {
    log.warn("Failed to clear prefetch cache from sessionStorage", error);
  }
}

restorePrefetchCache();
registerSessionPrefetchClear(clearSessionPrefetch);
globalThis.addEventListener?.("pagehide", () => {
  if (pendingWrite) persist();
});
