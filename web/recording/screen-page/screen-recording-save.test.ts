// Saving: the native hand-off to the queue and its exits, the browser upload with its safety copy
// and the order in which the one-second cache goes, the bookmark retries, and the slice cache.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PendingSession, UploadPlan } from "../../app/services/recovery-index.ts";
import type { ScreenCaptureFinish } from "../screen/screen-capture-engine.ts";
import { stageBookmark } from "../staged-bookmarks.ts";
import { browserRecordingCache, cacheBrowserSlice, nativeRecordingEntry, saveNativeRecording, withRetries, type SaveDependencies } from "./screen-recording-save.ts";

const ID = "screen-recording-visit";

function fakeStore() {
  const store = {
    pendingSessions: [] as PendingSession[],
    events: [] as string[],
    addPendingSession(entry: PendingSession) {
      store.events.push(`add ${entry.recoveryId}`);
      store.pendingSessions.push(entry);
    },
    upsertPendingSession(recoveryId: string, fields: Partial<PendingSession>) {
      const existing = store.pendingSessions.find((entry) => entry.recoveryId === recoveryId);
      if (existing) Object.assign(existing, fields);
      else store.pendingSessions.push({ ...(fields as PendingSession), recoveryId });
    },
    removePendingSession(recoveryId: string) {
      store.events.push(`remove ${recoveryId}`);
      store.pendingSessions = store.pendingSessions.filter((entry) => entry.recoveryId !== recoveryId);
    },
    setUploadState(recoveryId: string, plan: UploadPlan | undefined) {
      store.pendingSessions.find((entry) => entry.recoveryId === recoveryId)!.upload = plan;
    },
  };
  return store;
}

let store: ReturnType<typeof fakeStore>;
let notices: string[];
let deps: SaveDependencies;

beforeEach(() => {
  localStorage.clear();
  store = fakeStore();
  notices = [];
  deps = {
    recordingId: ID,
    localSessionId: "visit",
    store: () => store,
    userId: () => "user-1",
    untitled: "Untitled screen recording",
    now: () => 1_000,
    notify: (kind, key) => notices.push(`${kind} ${key}`),
    goToDashboard: () => notices.push("dashboard"),
    resetSessionList: () => notices.push("reset"),
    uploadFile: vi.fn(async () => "upload-1"),
    postBookmarkBatch: vi.fn(async () => undefined),
    deleteRecovery: vi.fn(async (id: string) => void store.events.push(`delete ${id}`)),
    sleep: vi.fn(async () => undefined),
  };
});

const native = (fields: Partial<Extract<ScreenCaptureFinish, { kind: "native" }>> = {}) =>
  ({
    kind: "native",
    recordingId: ID,
    durationMs: 4_000,
    fileSizeBytes: 10_000,
    sizeUnknown: false,
    droppedVideoFrames: 0,
    droppedSystemAudioBuffers: 0,
    droppedMicrophoneBuffers: 0,
    ...fields,
  }) as const;
const request = <R extends ScreenCaptureFinish>(result: R) => ({ title: "Lecture", result, durationMs: 4_400, correlationId: ID, onProgress: () => {} });

describe("a native recording", () => {
  beforeEach(() => store.addPendingSession(nativeRecordingEntry(ID, "visit", "Untitled screen recording", 500)));

  it("is queued with its title, the longer duration and its size", () => {
    saveNativeRecording(deps, request(native()));
    expect(store.pendingSessions).toEqual([
      expect.objectContaining({ recoveryId: ID, nativeRecordingId: ID, title: "Lecture", durationMs: 4_400, blobSizeBytes: 10_000, createdAt: 500, filename: "screen-recording.mov" }),
    ]);
    expect(store.pendingSessions[0]!.upload).toMatchObject({ phase: "pending-create", ownerUserId: "user-1", fileSizeBytes: 10_000 });
    expect(notices).toEqual(["success toast.uploadingInBackground", "dashboard"]);
  });

  it.each([
    ["an empty file of known size is dropped", native({ fileSizeBytes: 0 }), () => "user-1", ["reset", "error toast.screenRecordingEmpty", "dashboard"], false, false],
    ["an empty file of unknown size is queued", native({ fileSizeBytes: 0, sizeUnknown: true }), () => "user-1", ["success toast.uploadingInBackground", "dashboard"], true, true],
    ["a file too large is kept", native({ fileSizeBytes: 10 ** 13 }), () => "user-1", ["error toast.recordingKeptForRecovery", "dashboard"], true, false],
    ["without a user it is kept", native(), () => null, ["info toast.recordingKeptForRecovery", "dashboard"], true, false],
  ])("%s", (_name, result, userId, shown, kept, planned) => {
    saveNativeRecording({ ...deps, userId }, request(result));
    expect(notices).toEqual(shown);
    expect(store.pendingSessions.length === 1).toBe(kept);
    expect(store.pendingSessions[0]?.upload !== undefined).toBe(planned);
  });
});

describe("a browser recording", () => {
  const blob = (text = "webm bytes") => ({ kind: "blob", blob: new Blob([text], { type: "video/webm" }), mimeType: "video/webm", durationMs: 4_000 }) as const;
  /** An upload that stores its safety copy first, as the recovering upload does. */
  const recoveringUpload = (outcome: () => Promise<string>, copyId = "copy-1") =>
    vi.fn(async (_request: unknown, tracking: { addPendingSession(entry: PendingSession): void; removePendingSession(id: string): void }) => {
      tracking.addPendingSession({ ...nativeRecordingEntry(copyId, "visit", "t", 1), nativeRecordingId: undefined, type: "file-upload" });
      const uploadId = await outcome();
      tracking.removePendingSession(copyId);
      return uploadId;
    });

  beforeEach(() => store.upsertPendingSession(ID, { type: "recording", title: "", filename: "screen-recording.webm", mimeType: "video/webm", durationMs: 4_000, blobSizeBytes: 10, createdAt: 1 }));

  it("drops the slices once the safety copy is stored, uploads the named file and posts the bookmarks once", async () => {
    stageBookmark(ID, 3);
    stageBookmark(ID, 7);
    deps.uploadFile = recoveringUpload(async () => {
      await vi.waitFor(() => expect(store.events).toEqual(["add copy-1", "delete screen-recording-visit", "remove screen-recording-visit"]));
      return "upload-1";
    });
    await browserRecordingCache(deps).save(request(blob()));
    const [sent] = vi.mocked(deps.uploadFile).mock.calls[0]!;
    expect(sent).toMatchObject({ title: "Lecture", filename: "screen-recording.webm", durationMs: 4_400, localSessionId: "visit", renameOnReuse: true });
    expect((sent.file as File).name).toBe("screen-recording.webm");
    expect(await (sent.file as File).text()).toBe("webm bytes");
    expect(deps.postBookmarkBatch).toHaveBeenCalledExactlyOnceWith("upload-1", [3_000, 7_000]);
    expect(store.pendingSessions).toEqual([]);
    expect(notices).toEqual(["reset", "success toast.recordingSaved", "dashboard"]);
  });

  it("keeps the slices when no safety copy could be stored until the upload succeeded", async () => {
    deps.uploadFile = vi.fn(async () => {
      expect(store.pendingSessions.map((entry) => entry.recoveryId)).toEqual([ID]);
      return "upload-1";
    });
    await browserRecordingCache(deps).save(request(blob()));
    await vi.waitFor(() => expect(store.pendingSessions).toEqual([]));
  });

  it("caches no slice that arrives once the cache has gone", async () => {
    const put = vi.fn(async () => undefined);
    const cache = browserRecordingCache(deps, put);
    deps.uploadFile = recoveringUpload(async () => {
      await cache.cacheSlice({ index: 4, blob: new Blob(["late"]), mimeType: "video/webm", title: "" });
      return "upload-1";
    });
    await cache.save(request(blob()));
    expect(put).not.toHaveBeenCalled();
    expect(store.pendingSessions).toEqual([]);
  });

  it("leaves the recording on the recovery page when the upload fails, and a retry keeps one copy", async () => {
    const { save } = browserRecordingCache(deps);
    deps.uploadFile = recoveringUpload(async () => Promise.reject(new Error("offline")), "copy-1");
    await expect(save(request(blob()))).rejects.toThrow("offline");
    expect(store.pendingSessions.map((entry) => entry.recoveryId)).toEqual(["copy-1"]);
    expect(notices).toEqual(["error toast.recordingSaveFailed"]);
    deps.uploadFile = recoveringUpload(async () => "upload-2", "copy-2");
    await save(request(blob()));
    expect(store.pendingSessions).toEqual([]);
    expect(deps.deleteRecovery).toHaveBeenCalledWith("copy-1");
  });

  it("retries a failed bookmark batch twice, after 2 s and 4 s, then only warns", async () => {
    stageBookmark(ID, 1);
    deps.postBookmarkBatch = vi.fn(async () => Promise.reject(new Error("503")));
    await browserRecordingCache(deps).save(request(blob()));
    expect(deps.postBookmarkBatch).toHaveBeenCalledTimes(3);
    expect(vi.mocked(deps.sleep).mock.calls).toEqual([[2_000], [4_000]]);
    expect(notices).toEqual(["reset", "success toast.recordingSaved", "dashboard"]);
    expect(localStorage.getItem(`vt-bookmarks-${ID}`)).not.toBeNull();
  });
});

it("withRetries answers the first success", async () => {
  const attempt = vi.fn<() => Promise<string>>().mockRejectedValueOnce(new Error("a")).mockResolvedValueOnce("ok");
  await expect(withRetries(attempt, [5, 6], async () => undefined)).resolves.toBe("ok");
  expect(attempt).toHaveBeenCalledTimes(2);
});

it("caches each slice and grows the entry by it, even when the cache fails", async () => {
  const put = vi.fn(async (_id: string, _index: number, _blob: Blob) => undefined).mockRejectedValueOnce(new Error("quota"));
  const slice = (index: number, size: number) => ({ index, blob: new Blob(["x".repeat(size)]), mimeType: "video/webm;codecs=vp9,opus", title: "  " });
  await cacheBrowserSlice(deps, slice(0, 3), put);
  await cacheBrowserSlice({ ...deps, now: () => 9_999 }, slice(1, 4), put);
  expect(put.mock.calls.map(([id, index]) => [id, index])).toEqual([
    [ID, 0],
    [ID, 1],
  ]);
  expect(store.pendingSessions).toEqual([
    {
      recoveryId: ID,
      type: "recording",
      title: "Untitled screen recording",
      filename: "screen-recording.webm",
      mimeType: "video/webm;codecs=vp9,opus",
      durationMs: 2_000,
      blobSizeBytes: 7,
      createdAt: 1_000,
      localSessionId: "visit",
    },
  ]);
});
