// The bookmark changes the session page sends: create, recolour and delete (create many, for the
// timestamps staged while recording, is the sessions API's `postBookmarkBatch`). Ids are
// percent-encoded into the paths; answers are mapped to the client record.
import { apiJson } from "../../app/api/client.ts";
import type { ApiEnvelope } from "../../app/records/envelope.ts";
import { postBookmarkBatch } from "../../app/sessions/bookmarks-api.ts";
import { idSegment } from "../../app/sessions/session-paths.ts";
import { bookmarksPath, toBookmark, type Bookmark, type BookmarkColour, type ServerBookmark } from "../data/bookmark.ts";

export { postBookmarkBatch };

const bookmarkPath = (uploadId: string, bookmarkId: string) => `${bookmarksPath(uploadId)}/${idSegment(bookmarkId)}`;

function mapped(answer: ApiEnvelope<ServerBookmark> | undefined): Bookmark {
  if (!answer?.data || typeof answer.data !== "object") throw new Error("The bookmark answer holds no bookmark");
  return toBookmark(answer.data);
}

export async function createBookmark(uploadId: string, timestamp: number, wordIndex: number | null): Promise<Bookmark> {
  return mapped(await apiJson<ApiEnvelope<ServerBookmark>>(bookmarksPath(uploadId), { method: "POST", body: { timestamp, wordIndex } }));
}

export async function updateBookmarkColour(uploadId: string, bookmarkId: string, colour: BookmarkColour): Promise<Bookmark> {
  return mapped(await apiJson<ApiEnvelope<ServerBookmark>>(bookmarkPath(uploadId, bookmarkId), { method: "PUT", body: { color: colour } }));
}

export async function deleteBookmark(uploadId: string, bookmarkId: string): Promise<void> {
  await apiJson(bookmarkPath(uploadId, bookmarkId), { method: "DELETE" });
}
