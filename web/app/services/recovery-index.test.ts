import "fake-indexeddb/auto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStubHost, removeStubHost } from "../desktop/testing/stub-host.ts";
import * as cache from "./recovery-cache.ts";
import * as index from "./recovery-index.ts";
import type { PendingSession, UploadPlan } from "./recovery-index.ts";
import { capturedLogs, messagesAt } from "./testing/captured-log.ts";

vi.mock("../core/logger.ts", () => import("./testing/captured-log.ts"));

const KEY = "vt-upload-recovery";
const DAY = 86_400_000;
const NOW = 1_000 * DAY;

const entry = (recoveryId: string, extra: Partial<PendingSession> = {}): PendingSession => ({
  recoveryId,
  type: "recording",
  title: "Lecture",
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 10,
  createdAt: NOW,
  ...extra,
});

const plan = (extra: Partial<UploadPlan> = {}): UploadPlan => ({
  phase: "transferring",
  sessionId: "s1",
  uploadId: "u1",
  ownerUserId: "user-1",
  partSize: 5_242_880,
  totalParts: 4,
  completedParts: [],
  updatedAt: NOW,
  ...extra,
});

const stored = (): PendingSession[] => JSON.parse(localStorage.getItem(KEY) ?? '{"state":{"pendingSessions":[]}}').state.pendingSessions;

const store = index.useUploadRecoveryStore;

/** The store as loaded from what localStorage holds now. */
async function loadIndex() {
  store.setState(index.loadRecoveryIndex(localStorage.getItem(KEY)));
  return { ...index, cache, messagesAt, store };
}

beforeEach(() => {
  localStorage.clear();
  capturedLogs.length = 0;
});
afterEach(() => {
  store.getState().flush();
  vi.useRealTimers();
  removeStubHost();
});

describe("loading the index", () => {
  it("keeps valid entries, strips an invalid plan and drops entries that are broken otherwise", async () => {
    const planLess = { ...entry("no-target"), upload: { ...plan(), uploadId: undefined } };
    const withBadEntry = { ...entry("bad"), createdAt: "yesterday", upload: plan() };
    localStorage.setItem(KEY, JSON.stringify({ state: { pendingSessions: [entry("ok", { upload: plan() }), planLess, withBadEntry, { recoveryId: "" }] }, version: 1 }));
    const { store } = await loadIndex();
    expect(store.getState().pendingSessions.map((item) => [item.recoveryId, item.upload?.phase ?? null])).toEqual([
      ["ok", "transferring"],
      ["no-target", null],
    ]);
    expect([...store.getState().strippedUploadRecoveryIds]).toEqual(["no-target"]);
  });

  it.each([
    ["not JSON", "{"],
    ["no list", JSON.stringify({ state: {} })],
    ["not an object", "7"],
  ])("starts empty from a value that is %s", async (_name, text) => {
    localStorage.setItem(KEY, text);
    const { store } = await loadIndex();
    expect(store.getState().pendingSessions).toEqual([]);
  });

  it.each([
    ["transferring without a target", { phase: "transferring", uploadId: undefined }, 'phase "transferring" requires a server upload target'],
    ["a target without its session", { phase: "waiting", sessionId: undefined }, "an upload target requires its session"],
    ["pending-create with a target", { phase: "pending-create" }, 'phase "pending-create" cannot carry an upload target'],
    ["failed without a kind", { phase: "failed" }, 'phase "failed" requires lastErrorKind'],
    ["a part twice", { completedParts: [{ partNumber: 1, eTag: "a" }, { partNumber: 1, eTag: "b" }] }, "completedParts must be unique by partNumber"],
    ["a part past the end", { totalParts: 1, completedParts: [{ partNumber: 2, eTag: "a" }] }, "completedParts must fit within totalParts"],
  ])("a plan with %s is invalid", async (_name, change, message) => {
    const { uploadPlanSchema } = await loadIndex();
    const result = uploadPlanSchema.safeParse({ ...plan(), ...change });
    expect(result.success).toBe(false);
    expect(result.error?.issues.map((issue) => issue.message)).toContain(message);
  });
});

describe("writing the index", () => {
  it("writes every change at once but a finished part, which waits 2,000 ms or a flush", async () => {
    vi.useFakeTimers();
    const { store } = await loadIndex();
    store.getState().addPendingSession(entry("a", { upload: plan() }));
    expect(stored().map((item) => item.recoveryId)).toEqual(["a"]);

    store.getState().appendUploadedPart("a", { partNumber: 1, eTag: "e1" }, NOW + 5);
    store.getState().appendUploadedPart("a", { partNumber: 2, eTag: "e2" }, NOW + 6);
    expect(stored()[0]!.upload!.completedParts).toEqual([]);
    vi.advanceTimersByTime(1_999);
    expect(stored()[0]!.upload!.completedParts).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(stored()[0]!.upload).toMatchObject({ completedParts: [{ partNumber: 1 }, { partNumber: 2 }], consecutiveFailures: 0, updatedAt: NOW + 6 });

    store.getState().appendUploadedPart("a", { partNumber: 1, eTag: "again" }, NOW + 7);
    window.dispatchEvent(new Event("pagehide"));
    expect(stored()[0]!.upload!.completedParts).toEqual([{ partNumber: 2, eTag: "e2" }, { partNumber: 1, eTag: "again" }]);

    store.getState().appendUploadedPart("a", { partNumber: 3, eTag: "e3" });
    store.getState().setUploadState("a", { ...store.getState().pendingSessions[0]!.upload!, phase: "completing" });
    expect(stored()[0]!.upload).toMatchObject({ phase: "completing", completedParts: [{ partNumber: 2 }, { partNumber: 1 }, { partNumber: 3 }] });

    store.getState().removePendingSession("a");
    expect(stored()).toEqual([]);
  });

  it("takes over another tab's write and keeps its own unwritten parts on its next write", async () => {
    vi.useFakeTimers();
    const { store } = await loadIndex();
    store.getState().addPendingSession(entry("a", { upload: plan() }));
    store.getState().appendUploadedPart("a", { partNumber: 1, eTag: "e1" }, NOW + 5);
    // Another tab, which read the index before the part, adds an entry and writes its whole list.
    const theirs = JSON.stringify({ state: { pendingSessions: [entry("a", { upload: plan() }), entry("b")] }, version: 1 });
    localStorage.setItem(KEY, theirs);
    window.dispatchEvent(new StorageEvent("storage", { key: KEY, newValue: theirs, storageArea: localStorage }));
    expect(store.getState().pendingSessions.map((item) => item.recoveryId)).toEqual(["a", "b"]);
    vi.advanceTimersByTime(2_000);
    expect(stored().map((item) => [item.recoveryId, item.upload?.completedParts.length])).toEqual([
      ["a", 1],
      ["b", undefined],
    ]);
    // Another key or a removal of the entry by the other tab: the removal holds.
    window.dispatchEvent(new StorageEvent("storage", { key: "other", newValue: "{}", storageArea: localStorage }));
    const removed = JSON.stringify({ state: { pendingSessions: [entry("b")] }, version: 1 });
    window.dispatchEvent(new StorageEvent("storage", { key: KEY, newValue: removed, storageArea: localStorage }));
    store.getState().flush();
    expect(stored().map((item) => item.recoveryId)).toEqual(["b"]);
  });

  it("logs a write that storage refuses", async () => {
    const { store, messagesAt } = await loadIndex();
    const refused = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    store.getState().addPendingSession(entry("a"));
    refused.mockRestore();
    expect(messagesAt("error")).toEqual(["Failed to persist upload recovery state"]);
  });

  it("starts no parts over from another upload target", async () => {
    const { store } = await loadIndex();
    const parts = [{ partNumber: 1, eTag: "old" }];
    store.getState().addPendingSession(entry("a", { upload: plan({ phase: "pending-create", uploadId: undefined, completedParts: parts }) }));
    store.getState().setUploadState("a", plan({ uploadId: "u1", completedParts: parts }));
    expect(store.getState().pendingSessions[0]!.upload!.completedParts).toEqual([]);
    store.getState().setUploadState("a", plan({ uploadId: "u1", completedParts: parts }));
    expect(store.getState().pendingSessions[0]!.upload!.completedParts).toEqual(parts);
    store.getState().setUploadState("a", plan({ uploadId: "u2", completedParts: parts }));
    expect(stored()[0]!.upload).toMatchObject({ uploadId: "u2", completedParts: [] });
  });
});

describe("upsertPendingSession", () => {
  it("creates only a whole entry, merges into a known one and refuses a merge that breaks it", async () => {
    const { store, messagesAt } = await loadIndex();
    store.getState().upsertPendingSession("new", { title: "Only a title" });
    expect(store.getState().pendingSessions).toEqual([]);

    store.getState().upsertPendingSession("a", entry("a"));
    store.getState().upsertPendingSession("a", { title: "Renamed", blobSizeBytes: 99 });
    expect(stored()).toEqual([entry("a", { title: "Renamed", blobSizeBytes: 99 })]);

    store.getState().upsertPendingSession("a", { blobSizeBytes: -1 });
    store.getState().upsertPendingSession("a", { upload: plan({ phase: "failed" }) });
    expect(stored()).toEqual([entry("a", { title: "Renamed", blobSizeBytes: 99 })]);
    expect(messagesAt("error")).toEqual(["Refused an unparseable recovery entry for new", "Refused an unparseable recovery entry for a", "Refused an unparseable recovery entry for a"]);
  });
});

describe("reviving failed uploads", () => {
  it("revives the user's network and auth failures older than five minutes, never terminal ones", async () => {
    const { store } = await loadIndex();
    const failed = (kind: "network" | "auth" | "terminal", age: number, owner = "user-1") => plan({ phase: "failed", lastErrorKind: kind, consecutiveFailures: 4, updatedAt: NOW - age, ownerUserId: owner });
    store.setState({
      pendingSessions: [
        entry("recent", { upload: failed("network", 299_999) }),
        entry("due", { upload: failed("network", 300_000) }),
        entry("auth", { upload: failed("auth", 400_000) }),
        entry("future", { upload: failed("network", -50_000) }),
        entry("terminal", { upload: failed("terminal", 900_000) }),
        entry("other-user", { upload: failed("network", 900_000, "user-2") }),
      ],
    });
    expect(store.getState().reviveRetryableFailedEntries("user-1", NOW)).toEqual(["due", "auth", "future"]);
    const due = stored().find((item) => item.recoveryId === "due")!.upload!;
    expect(due).toMatchObject({ phase: "waiting", consecutiveFailures: 0, updatedAt: NOW });
    expect(due).not.toHaveProperty("lastErrorKind");
    expect(store.getState().reviveRetryableFailedEntries("user-3", NOW)).toEqual([]);
  });
});

describe("pruning", () => {
  it("drops week-old plan-less entries only when their bytes are gone", async () => {
    localStorage.setItem(KEY, JSON.stringify({ state: { pendingSessions: [entry("stripped", { createdAt: NOW - 30 * DAY, upload: { ...plan(), uploadId: undefined } })] }, version: 1 }));
    const { store, cache } = await loadIndex();
    installStubHost({ list_recording_files: () => [{ recordingId: "native-kept", fileSizeBytes: 5, modifiedMs: 1 }] });
    const week = 7 * DAY;
    store.setState((state) => ({
      pendingSessions: [
        ...state.pendingSessions,
        entry("young-gone", { createdAt: NOW - week + 1 }),
        entry("cached-kept", { createdAt: NOW - week }),
        entry("cached-gone", { createdAt: NOW - week }),
        entry("native-kept", { nativeRecordingId: "native-kept", createdAt: NOW - week }),
        entry("native-gone", { nativeRecordingId: "native-gone", createdAt: NOW - week }),
        entry("planned-gone", { createdAt: NOW - week, upload: plan() }),
      ],
    }));
    await cache.putRecoveryBlob("cached-kept", new Blob(["x"]));
    expect(await store.getState().pruneStaleEntries(NOW)).toEqual(["cached-gone", "native-gone"]);
    expect(stored().map((item) => item.recoveryId)).toEqual(["stripped", "young-gone", "cached-kept", "native-kept", "planned-gone"]);
  });

  it("keeps everything when the host cannot list its files", async () => {
    const { store } = await loadIndex();
    installStubHost({ list_recording_files: () => Promise.reject("Cannot resolve app data dir: none") });
    store.setState({ pendingSessions: [entry("native", { nativeRecordingId: "native", createdAt: 0 })] });
    expect(await store.getState().pruneStaleEntries(NOW)).toEqual([]);
    expect(store.getState().pendingSessions).toHaveLength(1);
  });

  it("names the native recordings a sweep keeps", async () => {
    const { keptNativeRecordingIds } = await loadIndex();
    expect(keptNativeRecordingIds({ pendingSessions: [entry("a", { nativeRecordingId: "n1" }), entry("b"), entry("c", { nativeRecordingId: "n2" })] })).toEqual(["n1", "n2"]);
  });
});
