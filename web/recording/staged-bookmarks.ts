// Bookmarks a recording page stages under "vt-bookmarks-<id>" while it records; once the upload
// exists their timestamps go to the service in one batch and the key goes.
import { stagedBookmarkSchema, type StagedBookmark } from "../app/records/staged-bookmark.ts";
import { readLocal, removeLocal, writeLocal } from "../app/services/safe-storage.ts";

export const STAGED_BOOKMARKS_PREFIX = "vt-bookmarks-";
/** The service takes at most this many bookmarks in one batch. */
export const MAX_POSTED_BOOKMARKS = 500;

const keyOf = (stagingId: string) => `${STAGED_BOOKMARKS_PREFIX}${stagingId}`;

function randomBase36(length: number): string {
  const digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  const bytes = globalThis.crypto.getRandomValues(new Uint8Array(length));
  return [...bytes].map((byte) => digits[byte % 36]).join("");
}

/** The valid staged bookmarks; a value that is not a JSON list reads as none. */
export function readStagedBookmarks(stagingId: string): StagedBookmark[] {
  let stored: unknown;
  try {
    stored = JSON.parse(readLocal(keyOf(stagingId)) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(stored)) return [];
  return stored.flatMap((item) => {
    const parsed = stagedBookmarkSchema.safeParse(item);
    return parsed.success ? [parsed.data] : [];
  });
}

/** Stages a bookmark at the recording's elapsed whole seconds. */
export function stageBookmark(stagingId: string, elapsedSeconds: number, now: Date = new Date()): StagedBookmark {
  const bookmark: StagedBookmark = {
    id: `bm-${now.getTime()}-${randomBase36(6)}`,
    timestamp: Math.floor(elapsedSeconds) * 1_000,
    wordIndex: null,
    colour: "blue",
    updatedAt: now.toISOString(),
  };
  writeLocal(keyOf(stagingId), JSON.stringify([...readStagedBookmarks(stagingId), bookmark]));
  return bookmark;
}

/** The timestamps to post: finite and not negative, in stored order, the first 500. */
export function stagedBookmarkTimestamps(stagingId: string): number[] {
  return readStagedBookmarks(stagingId)
    .map((bookmark) => bookmark.timestamp)
    .filter((timestamp) => Number.isFinite(timestamp) && timestamp >= 0)
    .slice(0, MAX_POSTED_BOOKMARKS);
}

export function clearStagedBookmarks(stagingId: string): void {
  removeLocal(keyOf(stagingId));
}

/** Removes the key; a storage failure is ignored (removeLocal never throws). */
export const discardStagedBookmarks = clearStagedBookmarks;

/**
 * Sends the staged timestamps with `post` and removes the key once they were taken; a failed
 * post leaves them for a later attempt. Nothing staged: nothing is sent.
 */
export async function postStagedBookmarks(stagingId: string, post: (timestamps: number[]) => Promise<void>): Promise<number> {
  const timestamps = stagedBookmarkTimestamps(stagingId);
  if (timestamps.length > 0) await post(timestamps);
  clearStagedBookmarks(stagingId);
  return timestamps.length;
}
