import { afterEach, describe, expect, it, vi } from "vitest";
import type { PendingSession, UploadPlan } from "../../app/services/recovery-index.ts";
import { durationLabel, fileKindLabel } from "../file-labels.ts";
import { ageLabel, discardEntry, filterByTitle, listedRecoveryEntries, probeNativeEntries, recoverEntry, recoveryRowKind, type RecoveryDependencies } from "./recovery-rules.ts";
import { initialFileName, isAcceptedUpload, pollTranscription, uploadFileName, type TranscriptionUpdate } from "./upload-rules.ts";

const entry = (fields: Partial<PendingSession> = {}): PendingSession => ({
  recoveryId: "r-1",
  type: "recording",
  title: "Lecture",
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 600_000,
  createdAt: 0,
  ...fields,
});

function recoveryDeps(entries: PendingSession[], overrides: Partial<RecoveryDependencies> = {}) {
  const store = {
    pendingSessions: entries,
    upsertPendingSession: vi.fn((id: string, fields: Partial<PendingSession>) => {
      store.pendingSessions = store.pendingSessions.map((item) => (item.recoveryId === id ? { ...item, ...fields } : item));
    }),
    removePendingSession: vi.fn((id: string) => {
      store.pendingSessions = store.pendingSessions.filter((item) => item.recoveryId !== id);
    }),
    setUploadState: vi.fn(),
  };
  const deps: RecoveryDependencies = {
    store: () => store,
    probe: vi.fn(),
    readBlob: vi.fn(async () => new Blob([new Uint8Array(600_000)])),
    deleteCache: vi.fn(async () => undefined),
    deleteNativeFile: vi.fn(async () => undefined),
    uploadAudio: vi.fn(async () => ({ sessionId: "s", uploadId: "u" })),
    uploadFile: vi.fn(async () => "u"),
    fixDuration: vi.fn(async (blob: Blob) => blob),
    randomId: vi.fn(() => `local-${vi.mocked(deps.randomId).mock.calls.length}`),
    now: () => 1_000,
    ...overrides,
  };
  return { deps, store };
}

describe("the upload page's rules", () => {
  it.each([
    ["talk.M4A", true],
    ["a.b.mp3", true],
    ["clip.webm", true],
    ["notes.txt", false],
    ["noextension", false],
  ])("%s accepted: %s", (name, accepted) => expect(isAcceptedUpload(name)).toBe(accepted));

  it("prefills the name without its extension, and sends the typed name with the picked extension", () => {
    expect(initialFileName(`${"x".repeat(60)}.mp3`)).toHaveLength(50);
    expect(uploadFileName("  ", "Talk.M4A")).toBe("Talk.M4A");
    expect(uploadFileName(" week 1 ", "Talk.M4A")).toBe("week 1.m4a");
  });

  it("polls every 5 s up to 95 %, then reports the transcription complete", async () => {
    vi.useFakeTimers();
    const abstracts = [...Array<null>(20).fill(null), "done"];
    const readStatus = vi.fn(async () => ({ status: "upload-complete", abstract: abstracts.shift() ?? null, ostraneProjectStatus: null }));
    const updates: TranscriptionUpdate[] = [];
    pollTranscription({ uploadId: "u", readStatus, onUpdate: (update) => updates.push(update) });
    await vi.advanceTimersByTimeAsync(4_999);
    expect(readStatus).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(21 * 5_000);
    expect(updates.slice(0, 2)).toEqual([{ state: "transcribing", percent: 5 }, { state: "transcribing", percent: 10 }]);
    expect(updates.at(-2)).toEqual({ state: "transcribing", percent: 95 });
    expect(updates.at(-1)).toEqual({ state: "complete" });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(readStatus).toHaveBeenCalledTimes(21);
    vi.useRealTimers();
  });

  it("gives up after three failed polls in a row, a success in between resetting the count", async () => {
    vi.useFakeTimers();
    const outcomes = [false, false, true, false, false, false];
    const readStatus = vi.fn(async () => {
      if (!outcomes.shift()) throw new Error("offline");
      return { status: "upload-complete", abstract: null, ostraneProjectStatus: null };
    });
    const updates: TranscriptionUpdate[] = [];
    const failed = vi.fn();
    pollTranscription({ uploadId: "u", readStatus, onUpdate: (update) => updates.push(update), onPollFailed: failed });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(updates).toEqual([{ state: "transcribing", percent: 5 }, { state: "unknown" }]);
    expect(failed).toHaveBeenCalledTimes(5);
    expect(readStatus).toHaveBeenCalledTimes(6);
    vi.useRealTimers();
  });
});

describe("the recovery page's rules", () => {
  afterEach(() => vi.restoreAllMocks());

  it("lists plan-less entries other than captioner sessions, by kind", () => {
    const plan: UploadPlan = { phase: "waiting", ownerUserId: "u", partSize: 1, totalParts: 1, completedParts: [], updatedAt: 0 };
    const entries = [entry({ recoveryId: "a" }), entry({ recoveryId: "b", type: "captioner-session" }), entry({ recoveryId: "c", upload: plan }), entry({ recoveryId: "d", nativeRecordingId: "n" })];
    expect(listedRecoveryEntries(entries).map((item) => item.recoveryId)).toEqual(["a", "d"]);
    expect([entry({ nativeRecordingId: "n" }), entry(), entry({ mimeType: "video/webm" }), entry({ type: "file-upload", mimeType: "audio/mpeg" })].map(recoveryRowKind)).toEqual([
      "native-recording",
      "audio-recording",
      "file",
      "file",
    ]);
  });

  it.each([
    [59, "Just now"],
    [60, "1m ago"],
    [3_599, "59m ago"],
    [3_600, "1h ago"],
    [86_400, "1d ago"],
  ])("an entry %i s old is %s", (seconds, label) => expect(ageLabel(0, seconds * 1_000)).toBe(label));

  it("measures each unmeasured native entry once per visit, also one that arrives later or finds no length", async () => {
    const { deps, store } = recoveryDeps([entry({ recoveryId: "a", nativeRecordingId: "na", blobSizeBytes: 0 }), entry({ recoveryId: "b", nativeRecordingId: "nb", durationMs: 4_000 })]);
    vi.mocked(deps.probe).mockImplementation(async (id) => ({ fileSizeBytes: 2_048, durationMs: id === "nc" ? null : 9_000 }));
    const probed = new Set<string>();
    await probeNativeEntries(deps, probed);
    store.pendingSessions = [...store.pendingSessions, entry({ recoveryId: "c", nativeRecordingId: "nc", durationMs: null })];
    await probeNativeEntries(deps, probed);
    // "c" is still without a length: it is not asked again.
    await probeNativeEntries(deps, probed);
    expect(vi.mocked(deps.probe).mock.calls.map(([id]) => id)).toEqual(["na", "nc"]);
    expect(store.pendingSessions.map((item) => [item.recoveryId, item.blobSizeBytes, item.durationMs])).toEqual([
      ["a", 2_048, 9_000],
      ["b", 600_000, 4_000],
      ["c", 2_048, null],
    ]);
  });

  it("searches titles case-insensitively with the trimmed query", () => {
    const entries = [entry({ title: "Biology week 1" }), entry({ title: "Chemistry" })];
    expect(filterByTitle(entries, "  BIOLOGY ").map((item) => item.title)).toEqual(["Biology week 1"]);
    expect(filterByTitle(entries, "   ")).toHaveLength(2);
  });

  it("uploads 600,000 bytes of audio without a duration as 100,000 ms, with the duration written", async () => {
    const { deps, store } = recoveryDeps([entry()]);
    await expect(recoverEntry(store.pendingSessions[0]!, "user", deps)).resolves.toBe("uploaded");
    expect(deps.fixDuration).toHaveBeenCalledWith(expect.any(Blob), 100_000);
    expect(vi.mocked(deps.uploadAudio).mock.calls[0]![0]).toMatchObject({ durationMs: 100_000, title: "Lecture", localSessionId: "local-1" });
    expect(vi.mocked(deps.uploadAudio).mock.calls[0]![0].audioBlob.type).toBe("audio/webm");
    expect(store.pendingSessions).toEqual([]);
    expect(deps.deleteCache).toHaveBeenCalledWith("r-1");
  });

  it("gives a recovered recording one local session id, stored before the first attempt, for every retry", async () => {
    let attempt = 0;
    const uploadAudio = vi.fn(async () => {
      attempt += 1;
      if (attempt === 1) throw new Error("offline");
      return { sessionId: "s", uploadId: "u" };
    });
    const { deps, store } = recoveryDeps([entry()], { uploadAudio });
    await expect(recoverEntry(store.pendingSessions[0]!, "user", deps)).rejects.toThrow("offline");
    expect(store.pendingSessions[0]!.localSessionId).toBe("local-1");
    await recoverEntry(store.pendingSessions[0]!, "user", deps);
    expect(uploadAudio.mock.calls.map((call) => (call as unknown as [{ localSessionId: string }])[0].localSessionId)).toEqual(["local-1", "local-1"]);
    expect(deps.randomId).toHaveBeenCalledTimes(1);
  });

  it("queues a native recording with a plan, and removes an entry whose bytes are gone", async () => {
    const native = entry({ recoveryId: "n-1", nativeRecordingId: "n-1", blobSizeBytes: 1_000 });
    const { deps, store } = recoveryDeps([native, entry()], { readBlob: vi.fn(async () => null) });
    expect(await recoverEntry(native, null, deps)).toBe("signed-out");
    expect(await recoverEntry(native, "user", deps)).toBe("queued");
    expect(store.setUploadState).toHaveBeenCalledWith("n-1", expect.objectContaining({ phase: "pending-create", ownerUserId: "user", fileSizeBytes: 1_000 }));
    expect(await recoverEntry(entry(), "user", deps)).toBe("missing");
    expect(store.pendingSessions.map((item) => item.recoveryId)).toEqual(["n-1"]);
  });

  it("uploads a cached WebM file with its duration fixed first, under its file name", async () => {
    const file = entry({ type: "file-upload", mimeType: "video/webm", filename: "clip.webm", durationMs: 4_000, localSessionId: "kept" });
    const { deps, store } = recoveryDeps([file]);
    await recoverEntry(file, "user", deps);
    expect(deps.fixDuration).toHaveBeenCalledWith(expect.any(Blob), 4_000);
    expect(vi.mocked(deps.uploadFile).mock.calls[0]![0]).toMatchObject({ filename: "clip.webm", durationMs: 4_000, localSessionId: "kept" });
    expect(store.upsertPendingSession).not.toHaveBeenCalled();
  });

  it("discarding deletes the native file and the cache, failures aside, then the entry", async () => {
    const native = entry({ nativeRecordingId: "n-1" });
    const { deps, store } = recoveryDeps([native], { deleteNativeFile: vi.fn(async () => Promise.reject(new Error("gone"))) });
    await discardEntry(native, deps);
    expect(deps.deleteNativeFile).toHaveBeenCalledWith("n-1");
    expect(deps.deleteCache).toHaveBeenCalledWith("r-1");
    expect(store.pendingSessions).toEqual([]);
  });
});

describe("file labels", () => {
  it.each([
    [0, "0m 00s"],
    [65, "1m 05s"],
    [3_600, "1h 00m 00s"],
    [3_723.9, "1h 02m 03s"],
  ])("%s s is %s", (seconds, label) => expect(durationLabel(seconds)).toBe(label));

  it.each([
    ["audio/mp4", "Audio"],
    ["video/webm", "Video"],
    ["application/pdf", "PDF"],
    ["application/vnd.ms-powerpoint", "Presentation"],
    ["application/msword", "Document"],
    ["image/heic", "Image"],
    ["application/zip", "File"],
  ])("%s is %s", (mime, label) => expect(fileKindLabel(mime)).toBe(label));
});
