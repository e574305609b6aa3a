// @vitest-environment node
import "fake-indexeddb/auto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../app/api/index.ts";
import { getRecoveryBlob } from "../app/services/recovery-cache.ts";
import type { PendingSession } from "../app/services/recovery-index.ts";
import { capturedLogs } from "../app/services/testing/captured-log.ts";
import {
  findOrCreateSession,
  uploadAudioRecording,
  uploadCaptionerRecording,
  uploadFile,
  uploadFileWithRecovery,
  uploadRecordedSession,
  uploadRecordingWithRecovery,
  uploadTypeForMime,
} from "./index.ts";

vi.mock("../app/core/logger.ts", () => import("../app/services/testing/captured-log.ts"));
const apiJson = vi.hoisted(() => vi.fn());
vi.mock("../app/api/index.ts", async (original) => ({ ...(await original<typeof import("../app/api/index.ts")>()), apiJson }));
vi.mock("../app/api/client.ts", async (original) => ({ ...(await original<typeof import("../app/api/client.ts")>()), apiJson }));

const session = (id: string, title = "Lecture") => ({ id, title, createdAt: "", updatedAt: "", uploads: [] });

/** The service; `sessions` refuses creation with that status and answers lookups from the map. */
function service(options: { createStatus?: number; stored?: Record<string, ReturnType<typeof session>>; completeStatus?: number } = {}) {
  const calls: { method: string; path: string; body: unknown }[] = [];
  apiJson.mockImplementation(async (path: string, init: { method?: string; body?: unknown } = {}) => {
    const method = init.method ?? "GET";
    calls.push({ method, path, body: init.body });
    if (method === "POST" && path === "/self/sessions") {
      if (options.createStatus) throw new ApiError(options.createStatus, null);
      return { data: session("server-1", (init.body as { title: string }).title) };
    }
    if (method === "GET" && path.startsWith("/self/sessions/")) {
      const found = options.stored?.[decodeURIComponent(path.slice("/self/sessions/".length))];
      if (!found) throw new ApiError(404, null);
      return { data: found };
    }
    if (method === "PUT" && path.startsWith("/self/sessions/")) return { data: session(path.slice("/self/sessions/".length), (init.body as { title: string }).title) };
    if (path === "/self/uploads") return { data: { id: "upload-1" } };
    if (path.endsWith("/create-multipart-upload-url")) return { data: "https://storage.invalid/part" };
    if (path.endsWith("/complete-multipart-upload") && options.completeStatus) throw new ApiError(options.completeStatus, null);
    return { data: { id: "upload-1" } };
  });
  vi.stubGlobal("fetch", vi.fn(async () => new Response(null, { status: 200, headers: { ETag: '"t"' } })));
  return { calls, created: () => calls.filter((call) => call.path === "/self/uploads").map((call) => call.body) };
}

function memoryStore() {
  const entries: PendingSession[] = [];
  return {
    entries,
    addPendingSession: (entry: PendingSession) => void entries.push(entry),
    removePendingSession: (id: string) => void entries.splice(0, entries.length, ...entries.filter((entry) => entry.recoveryId !== id)),
  };
}

beforeEach(() => {
  capturedLogs.length = 0;
});
afterEach(() => apiJson.mockReset());

describe("upload types and files", () => {
  it.each([
    ["audio/mp4", "vt-desktop-recording"],
    ["video/quicktime", "vt-video"],
    ["application/pdf", "vt-document"],
    ["application/pdf; charset=x", "vt-supplementary"],
    ["", "vt-supplementary"],
  ])("%s uploads as %s", (mime, type) => {
    expect(uploadTypeForMime(mime)).toBe(type);
  });

  it.each([
    ["audio/webm;codecs=opus", "audio/webm;codecs=opus", "webm"],
    ["audio/mp4", "audio/mp4", "m4a"],
    ["", "audio/webm", "webm"],
  ])("an audio recording of type %s uploads as %s with extension %s", async (type, mimeType, extension) => {
    const api = service();
    await uploadAudioRecording({ localSessionId: "local-1", title: "Lecture", audioBlob: new Blob(["abc"], { type }), durationMs: 3_000 });
    expect(api.created()).toEqual([{ sessionId: "server-1", type: "vt-desktop-recording", duration: 3_000, mimeType, fileExtension: extension, multipart: true }]);
  });

  it("uploads a captioner's recording as an instant session, also on the retry path", async () => {
    const api = service();
    const blob = new Blob(["abc"], { type: "audio/mp4" });
    expect(await uploadCaptionerRecording({ localSessionId: "c1", title: "Caption", audioBlob: blob, durationMs: 5 })).toBe("server-1");
    expect(await uploadRecordedSession({ localSessionId: "c1", title: "Caption", audioBlob: blob, durationMs: 5 })).toBe("server-1");
    expect(api.created().map((body) => [(body as { type: string }).type, (body as { fileExtension: string }).fileExtension])).toEqual([
      ["vt-instant-session", "m4a"],
      ["vt-instant-session", "m4a"],
    ]);
  });

  it("names a file's type, extension, size and title", async () => {
    const api = service();
    await uploadFile({ file: new Blob(["%PDF"], { type: "application/pdf" }), title: "Slides", filename: "Week 1.PDF", durationMs: null });
    expect(api.created()).toEqual([{ sessionId: "server-1", type: "vt-document", duration: null, mimeType: "application/pdf", fileExtension: "pdf", multipart: true, fileSize: 4, title: "Week 1.PDF" }]);
  });
});

describe("findOrCreateSession", () => {
  it("takes the session stored under the local id when creating fails, renaming it when asked", async () => {
    const api = service({ createStatus: 409, stored: { "local-1": session("server-7", "Old title") } });
    expect((await findOrCreateSession({ title: "Old title", localSessionId: "local-1" })).remoteId).toBe("server-7");
    expect((await findOrCreateSession({ title: "New title", localSessionId: "local-1", renameOnReuse: true })).title).toBe("New title");
    expect(api.calls.filter((call) => call.method === "PUT")).toEqual([{ method: "PUT", path: "/self/sessions/server-7", body: { title: "New title" } }]);
  });

  it("rethrows the creation error when no session has the local id", async () => {
    service({ createStatus: 500 });
    await expect(findOrCreateSession({ title: "T", localSessionId: "unknown" })).rejects.toMatchObject({ status: 500 });
  });
});

describe("cached uploads", () => {
  it("keeps the blob and its entry while uploading and drops both on success", async () => {
    service();
    const store = memoryStore();
    let during: PendingSession[] = [];
    apiJson.mockImplementationOnce(async () => {
      during = [...store.entries];
      return { data: session("server-1") };
    });
    const blob = new Blob(["abc"], { type: "audio/mp4" });
    expect(await uploadRecordingWithRecovery({ localSessionId: "l1", title: "Lecture", audioBlob: blob, durationMs: 7 }, store)).toEqual({ sessionId: "server-1", uploadId: "upload-1" });
    expect(during).toEqual([expect.objectContaining({ type: "recording", filename: "recording.m4a", mimeType: "audio/mp4", blobSizeBytes: 3, durationMs: 7 })]);
    expect(store.entries).toEqual([]);
    expect(await getRecoveryBlob(during[0]!.recoveryId)).toBeNull();
  });

  it("leaves the entry and its cached file for the recovery page when the upload fails", async () => {
    service({ completeStatus: 500 });
    const store = memoryStore();
    const file = new Blob(["notes"], { type: "text/plain" });
    await expect(uploadFileWithRecovery({ file, title: "Notes", filename: "notes.txt", durationMs: null, localSessionId: "l2" }, store)).rejects.toMatchObject({ status: 500 });
    expect(store.entries).toEqual([expect.objectContaining({ type: "file-upload", filename: "notes.txt", localSessionId: "l2", blobSizeBytes: 5 })]);
    expect(await (await getRecoveryBlob(store.entries[0]!.recoveryId))?.text()).toBe("notes");
  });
});
