// Bookmarks of a media upload: the list, create, a batch of timestamps from a recording (blue,
// without a word, by the upload's owner; at most 500), recolour and delete. Answers carry `color`, as the service's records do. Faults apply as to any route.
import { HttpError, ok, type ApiRequest } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import type { FakeState } from "../state.ts";
import { visibleUpload } from "./uploads.ts";

export interface FakeBookmark {
  id: string;
  uploadId: string;
  timestamp: number;
  wordIndex?: number | null;
  color: string;
  updatedAt: string;
}

interface BookmarksData {
  /** Upload id → its bookmarks in time order. */
  byUpload: Map<string, FakeBookmark[]>;
}

const MAX_BATCH = 500;

export const bookmarksData = (state: FakeState) => state.feature<BookmarksData>("bookmarks", () => ({ byUpload: new Map() }));

const COLOURS = ["red", "orange", "yellow", "green", "blue", "purple"];

const bodyOf = (request: ApiRequest): Record<string, unknown> => (request.body !== null && typeof request.body === "object" ? (request.body as Record<string, unknown>) : {});
const isTime = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value) && value >= 0;

function listOf(state: FakeState, uploadId: string): FakeBookmark[] {
  const data = bookmarksData(state).byUpload;
  let list = data.get(uploadId);
  if (!list) data.set(uploadId, (list = []));
  return list;
}

function add(state: FakeState, uploadId: string, timestamp: number, wordIndex: number | null): FakeBookmark {
  const bookmark: FakeBookmark = { id: state.nextId("bookmark"), uploadId, timestamp, wordIndex, color: "blue", updatedAt: state.nowIso() };
  const list = listOf(state, uploadId);
  list.push(bookmark);
  list.sort((a, b) => a.timestamp - b.timestamp);
  return bookmark;
}

function stored(state: FakeState, uploadId: string, bookmarkId: string): FakeBookmark {
  const found = listOf(state, uploadId).find((bookmark) => bookmark.id === bookmarkId);
  if (!found) throw new HttpError(404, "Bookmark not found");
  return found;
}

export const bookmarksFeature: Feature = {
  name: "bookmarks",
  routes(table, service) {
    const { state } = service;
    table.get("/self/uploads/:id/bookmarks", (request) => {
      const { upload } = visibleUpload(state, service.requireUser(request).id, request.params.id!);
      return ok(bookmarksData(state).byUpload.get(upload.id) ?? []);
    });

    table.post("/self/uploads/:id/bookmarks", (request) => {
      const { upload } = visibleUpload(state, service.requireUser(request).id, request.params.id!);
      const { timestamp, wordIndex } = bodyOf(request);
      if (!isTime(timestamp)) throw new HttpError(400, "timestamp must be a number of milliseconds");
      if (!(wordIndex === undefined || wordIndex === null || (Number.isInteger(wordIndex) && (wordIndex as number) >= 0))) throw new HttpError(400, "wordIndex must be a whole number or null");
      return ok(add(state, upload.id, timestamp, (wordIndex as number | null | undefined) ?? null), undefined, 201);
    });

    table.post("/self/uploads/:id/bookmarks/batch", (request) => {
      const user = service.requireUser(request);
      const { session, upload } = visibleUpload(state, user.id, request.params.id!);
      if (session.userId !== user.id) throw new HttpError(404, "Upload not found");
      const timestamps = (request.body as { timestamps?: unknown } | null)?.timestamps;
      if (!Array.isArray(timestamps) || timestamps.length > MAX_BATCH || timestamps.some((value) => typeof value !== "number" || !Number.isFinite(value) || value < 0)) {
        throw new HttpError(400, `timestamps must be a list of at most ${MAX_BATCH} times in milliseconds`);
      }
      const updatedAt = state.nowIso();
      const created: FakeBookmark[] = timestamps.map((timestamp: number) => ({ id: state.nextId("bookmark"), uploadId: upload.id, timestamp, wordIndex: null, color: "blue", updatedAt }));
      const byUpload = bookmarksData(state).byUpload;
      byUpload.set(upload.id, [...(byUpload.get(upload.id) ?? []), ...created].sort((a, b) => a.timestamp - b.timestamp));
      return ok(created, undefined, 201);
    });

    table.put("/self/uploads/:id/bookmarks/:bookmarkId", (request) => {
      const { upload } = visibleUpload(state, service.requireUser(request).id, request.params.id!);
      const { color } = bodyOf(request);
      if (typeof color !== "string" || !COLOURS.includes(color)) throw new HttpError(400, "color must be one of the bookmark colours");
      const bookmark = stored(state, upload.id, request.params.bookmarkId!);
      Object.assign(bookmark, { color, updatedAt: state.nowIso() });
      return ok(bookmark);
    });

    table.delete("/self/uploads/:id/bookmarks/:bookmarkId", (request) => {
      const { upload } = visibleUpload(state, service.requireUser(request).id, request.params.id!);
      stored(state, upload.id, request.params.bookmarkId!);
      bookmarksData(state).byUpload.set(upload.id, listOf(state, upload.id).filter((bookmark) => bookmark.id !== request.params.bookmarkId));
      return ok(null);
    });
  },

  seed(state, seed) {
    if (seed === "empty") return;
    const at = "2025-01-04T10:00:00.000Z";
    bookmarksData(state).byUpload.set("upload-1", [
      { id: "bookmark-1", uploadId: "upload-1", timestamp: 4_000, wordIndex: 6, color: "red", updatedAt: at },
      { id: "bookmark-2", uploadId: "upload-1", timestamp: 12_500, color: "green", updatedAt: at },
    ]);
    bookmarksData(state).byUpload.set("ws-shared-upload", [{ id: "bookmark-3", uploadId: "ws-shared-upload", timestamp: 2_000, wordIndex: null, color: "purple", updatedAt: at }]);
  },
};
