// Bookmarks of a media upload: the list, and a batch of timestamps from a recording (blue,
// without a word) by the upload's owner.
import { HttpError, ok } from "../http-types.ts";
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

export const bookmarksFeature: Feature = {
  name: "bookmarks",
  routes(table, service) {
    const { state } = service;
    table.get("/self/uploads/:id/bookmarks", (request) => {
      const { upload } = visibleUpload(state, service.requireUser(request).id, request.params.id!);
      return ok(bookmarksData(state).byUpload.get(upload.id) ?? []);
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
