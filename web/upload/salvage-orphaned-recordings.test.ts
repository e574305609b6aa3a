// The salvage at start against a stand-in host that keeps a folder of recording files in memory,
// with the real recovery index and wipe marker in localStorage.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { installStubHost, type StubHost } from "../app/desktop/testing/stub-host.ts";
import { announce } from "../app/feedback/index.ts";
import type { RecordingFileInfo } from "../app/services/recording-files.ts";
import { useUploadRecoveryStore, type PendingSession } from "../app/services/recovery-index.ts";
import { readWipeMarker, writeWipeMarker, type WipeMarker } from "../app/services/wipe-marker.ts";
import { RELOAD_TOAST_MS, salvageOrphanedRecordings, sweepStaleRecordingFiles } from "./salvage-orphaned-recordings.ts";

vi.mock("../app/feedback/index.ts", async (original) => ({ ...(await original<typeof import("../app/feedback/index.ts")>()), announce: vi.fn() }));

const NOW = 1_800_000_000_000;
const RELOAD_TEXT = "Reloading ended your screen recording. It was saved and is waiting under Recover recordings.";

interface Folder {
  files: Map<string, RecordingFileInfo>;
  active: string | null;
  /** What finishing the active capture answers. */
  finished: { fileSizeBytes: number; sizeUnknown: boolean };
  /** Files the host refuses to delete (busy). */
  busy: Set<string>;
}

let folder: Folder;
let host: StubHost;

function install(label = "main") {
  host = installStubHost(
    {
      screen_recording_active: () => folder.active,
      finish_screen_recording: () => {
        const recordingId = folder.active!;
        folder.active = null;
        folder.files.set(recordingId, { recordingId, fileSizeBytes: folder.finished.fileSizeBytes, modifiedMs: NOW } as RecordingFileInfo);
        return { recordingId, durationMs: 4_000, ...folder.finished, droppedVideoFrames: 0, droppedSystemAudioBuffers: 0, droppedMicrophoneBuffers: 0 };
      },
      list_recording_files: () => [...folder.files.values()],
      delete_recording_file: (args) => {
        const id = String(args?.recordingId);
        if (!folder.busy.has(id)) folder.files.delete(id);
      },
      sweep_stale_recordings: () => 0,
    },
    label,
  );
}

const file = (recordingId: string, modifiedMs: number, fileSizeBytes = 1_000): RecordingFileInfo => ({ recordingId, modifiedMs, fileSizeBytes }) as RecordingFileInfo;
const entry = (recoveryId: string, nativeRecordingId = recoveryId): PendingSession => ({
  recoveryId,
  type: "recording",
  title: "Lecture",
  filename: "screen-recording.mov",
  mimeType: "video/quicktime",
  durationMs: null,
  blobSizeBytes: 0,
  createdAt: NOW - 1_000,
  nativeRecordingId,
});
const marker = (fields: Partial<WipeMarker> = {}): WipeMarker => ({ requestedAt: NOW - 10_000, attempts: 0, recordingIds: [], ...fields });
const ids = () => useUploadRecoveryStore.getState().pendingSessions.map((item) => item.recoveryId);
const salvage = () => salvageOrphanedRecordings(() => false, NOW);

beforeEach(() => {
  localStorage.clear();
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  folder = { files: new Map(), active: null, finished: { fileSizeBytes: 9_000, sizeUnknown: false }, busy: new Set() };
  vi.mocked(announce).mockClear();
  install();
  return () => host.remove();
});

describe("an orphaned capture", () => {
  it("is finished, toasted for 10 s and announced, and waits plan-less under its page's entry", async () => {
    const success = vi.spyOn(toast, "success");
    folder.active = "rec-live";
    useUploadRecoveryStore.getState().addPendingSession(entry("page-entry", "rec-live"));
    await salvage();
    expect(host.calls.filter((item) => item.cmd === "finish_screen_recording")).toHaveLength(1);
    expect(success).toHaveBeenCalledWith(RELOAD_TEXT, { duration: RELOAD_TOAST_MS });
    expect(announce).toHaveBeenCalledWith(RELOAD_TEXT);
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([entry("page-entry", "rec-live")]);
  });

  it.each([
    ["a known size of 0 removes its entry and file", { fileSizeBytes: 0, sizeUnknown: false }, [], false],
    ["an unknown size keeps both", { fileSizeBytes: 0, sizeUnknown: true }, ["page-entry"], true],
  ])("%s", async (_case, finished, left, fileKept) => {
    folder.active = "rec-live";
    folder.finished = finished;
    useUploadRecoveryStore.getState().addPendingSession(entry("page-entry", "rec-live"));
    await salvage();
    expect(ids()).toEqual(left);
    expect(folder.files.has("rec-live")).toBe(fileKept);
  });
});

describe("a deferred wipe and the adoption", () => {
  it("deletes a named file even when indexed and pre-wipe unindexed ones, adopts a later one and settles the marker", async () => {
    folder.files.set("named", file("named", NOW));
    folder.files.set("old", file("old", NOW - 20_000));
    folder.files.set("unknown-time", file("unknown-time", 0));
    folder.files.set("kept-old", file("kept-old", NOW - 20_000));
    folder.files.set("new", file("new", NOW - 5_000, 4_321));
    useUploadRecoveryStore.getState().addPendingSession(entry("named"));
    useUploadRecoveryStore.getState().addPendingSession(entry("kept-old"));
    writeWipeMarker(marker({ recordingIds: ["named"] }));
    await salvage();
    expect([...folder.files.keys()].sort()).toEqual(["kept-old", "new"]);
    expect(readWipeMarker(NOW)).toBeNull();
    expect(useUploadRecoveryStore.getState().pendingSessions.find((item) => item.recoveryId === "new")).toEqual({
      recoveryId: "new",
      nativeRecordingId: "new",
      type: "recording",
      title: "Untitled screen recording",
      filename: "screen-recording.mov",
      mimeType: "video/quicktime",
      durationMs: null,
      blobSizeBytes: 4_321,
      createdAt: NOW - 5_000,
    });
  });

  it("counts an attempt while a file survives, keeps it quarantined, and gives up at five attempts", async () => {
    folder.files.set("busy", file("busy", NOW - 20_000));
    folder.busy.add("busy");
    writeWipeMarker(marker({ attempts: 3 }));
    await salvage();
    expect(readWipeMarker(NOW)?.attempts).toBe(4);
    await salvage();
    expect(readWipeMarker(NOW)?.attempts).toBe(5);
    folder.busy.clear();
    await salvage();
    // Given up: nothing deleted, nothing adopted, the marker stays.
    expect(folder.files.has("busy")).toBe(true);
    expect(readWipeMarker(NOW)?.attempts).toBe(5);
    expect(ids()).toEqual([]);
  });

  it("keeps the marker while a salvaged capture cannot be verified, and one a newer request replaced", async () => {
    folder.active = "rec-live";
    useUploadRecoveryStore.getState().addPendingSession(entry("rec-live"));
    writeWipeMarker(marker());
    await salvage();
    expect(readWipeMarker(NOW)).toMatchObject({ attempts: 0 });

    folder.files.set("old", file("old", NOW - 20_000));
    host.remove();
    install();
    const original = folder.files;
    // A sign-out asks for another wipe while the salvage deletes.
    folder.files = new Proxy(original, {
      get(target, key) {
        if (key === "delete") return (id: string) => (writeWipeMarker(marker({ recordingIds: ["later"] })), target.delete(id));
        const value = Reflect.get(target, key) as unknown;
        return typeof value === "function" ? (value as (...args: unknown[]) => unknown).bind(target) : value;
      },
    });
    await salvage();
    expect(readWipeMarker(NOW)?.recordingIds).toEqual(["later"]);
  });
});

describe("the sweep", () => {
  it("keeps every file an entry still names after the prune", async () => {
    useUploadRecoveryStore.getState().addPendingSession(entry("a", "rec-a"));
    useUploadRecoveryStore.getState().addPendingSession(entry("b", "rec-b"));
    await sweepStaleRecordingFiles(NOW);
    expect(host.calls.find((item) => item.cmd === "sweep_stale_recordings")?.args).toEqual({ keepRecordingIds: ["rec-a", "rec-b"] });
  });
});

describe("the housekeeping gate", () => {
  // Whether the page is in the desktop host is read once as the modules load: each case loads them afresh.
  it.each([
    ["in a browser", null, false],
    ["in the desktop host's main window", "main", true],
    ["in a pop-out window", "panel-recording", false],
    ["in a window named like main", "main-2", false],
  ])("%s, the salvage and the sweep run: %s", async (_where, label, runs) => {
    host.remove();
    const stub = label === null ? null : installStubHost({}, label);
    vi.resetModules();
    const gate = await import("./salvage-orphaned-recordings.ts");
    expect(gate.runsHousekeeping()).toBe(runs);
    stub?.remove();
    install();
  });
});
