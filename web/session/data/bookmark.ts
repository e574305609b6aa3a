// The bookmark record and its list request; bookmarks belong to a session's media upload.
import { apiJson } from "../../app/api/client.ts";
import { createLogger } from "../../app/core/logger.ts";
import { BOOKMARK_COLOURS, isBookmarkColour, type BookmarkColour } from "../../app/records/bookmark-colours.ts";
import type { ApiEnvelope } from "../../app/records/envelope.ts";
import { idSegment } from "../../app/sessions/session-paths.ts";

const log = createLogger("Bookmarks");

export { BOOKMARK_COLOURS, isBookmarkColour, type BookmarkColour };

export interface Bookmark {
  id: string;
  uploadId?: string;
  timestamp: number;
  wordIndex: number | null;
  colour: BookmarkColour;
  updatedAt: string;
}

export interface ServerBookmark {
  id: string;
  uploadId: string;
  timestamp: number;
  wordIndex?: number | null;
  color: string;
  updatedAt: string;
}

export function toBookmark(record: ServerBookmark): Bookmark {
  let colour: BookmarkColour = "blue";
  if (isBookmarkColour(record.color)) colour = record.color;
  else log.warn(`Unexpected bookmark colour "${String(record.color)}" from server — falling back to blue`);
  return {
    id: record.id,
    uploadId: record.uploadId,
    timestamp: record.timestamp,
    wordIndex: record.wordIndex ?? null,
    colour,
    updatedAt: record.updatedAt,
  };
}

export const bookmarksPath = (uploadId: string): string => `/self/uploads/${idSegment(uploadId)}/bookmarks`;

export async function listBookmarks(uploadId: string): Promise<Bookmark[]> {
  const answer = await apiJson<ApiEnvelope<ServerBookmark[]>>(bookmarksPath(uploadId));
  return Array.isArray(answer?.data) ? answer.data.map(toBookmark) : [];
}
