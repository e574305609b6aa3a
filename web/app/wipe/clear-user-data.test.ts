import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStubHost, removeStubHost } from "../desktop/testing/stub-host.ts";
import { capturedLogs, messagesAt } from "../services/testing/captured-log.ts";
import { useRecordingActivityStore } from "../services/recording-activity.ts";
import { useUploadRecoveryStore } from "../services/recovery-index.ts";
import { currentStoreGeneration } from "../services/store-generation.ts";
import { WIPE_MARKER_KEY } from "../services/wipe-marker.ts";
import { clearUserData, registerStoreReset } from "./clear-user-data.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

const KEYS = [
  "vt-theme",
  "vt-zoom",
  "vt-data-owner",
  "vt-data-owner-salt",
  "vt-wipe-recordings-pending",
  "vt-screen-recording-preferences",
  "vt-upload-recovery",
  "vt-bookmarks-rec-1",
  "vt-ui",
  "vt-onboarding",
  "vt-session-viewer-layout-lecture",
];
const DEVICE = KEYS.slice(0, 6);

const vtKeys = () => Object.keys(localStorage).filter((key) => key.startsWith("vt-")).sort();
const disposers: (() => void)[] = [];

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  capturedLogs.length = 0;
  for (const key of KEYS) localStorage.setItem(key, key === WIPE_MARKER_KEY ? '{"requestedAt":1,"attempts":0,"recordingIds":[]}' : "{}");
  localStorage.setItem("accessToken", "kept: not ours to sweep");
});
afterEach(() => {
  disposers.splice(0).forEach((dispose) => dispose());
  removeStubHost();
});

describe("clearUserData in a browser", () => {
  it.each([
    ["a full wipe keeps the device's keys", { preserveRecordings: false }, DEVICE],
    ["a wipe that keeps recordings also keeps the recovery index and staged bookmarks", { preserveRecordings: true }, [...DEVICE, "vt-upload-recovery", "vt-bookmarks-rec-1"]],
  ])("%s", async (_name, options, kept) => {
    useUploadRecoveryStore.getState().addPendingSession({ recoveryId: "rec-1", type: "recording", title: "Lecture", filename: "recording.webm", mimeType: "audio/webm", durationMs: null, blobSizeBytes: 3, createdAt: 1 });
    sessionStorage.setItem("vt-session-prefetch", "{}");
    const generation = currentStoreGeneration();
    await clearUserData(options).done;
    expect(vtKeys()).toEqual([...kept].sort());
    expect(localStorage.getItem("accessToken")).not.toBeNull();
    expect(sessionStorage.getItem("vt-session-prefetch")).toBeNull();
    expect(currentStoreGeneration()).toBe(generation + 1);
    expect(useUploadRecoveryStore.getState().pendingSessions).toHaveLength(options.preserveRecordings ? 1 : 0);
    useUploadRecoveryStore.getState().reset();
  });

  it("resets the stores in their fixed order, logs a failing one and goes on", async () => {
    const order: string[] = [];
    disposers.push(
      registerStoreReset("reading voice", () => order.push("reading voice")),
      registerStoreReset("sessions", () => {
        order.push("sessions");
        throw new Error("store broke");
      }),
      registerStoreReset("folders", () => order.push("folders")),
    );
    useRecordingActivityStore.getState().activate("local-1", "Lecture", "recording", 3);
    clearUserData();
    expect(order).toEqual(["sessions", "folders", "reading voice"]);
    expect(messagesAt("warn")).toEqual(["Failed to clear sessions"]);
    expect(useRecordingActivityStore.getState().isActive).toBe(false);
  });

  it("leaves no key behind that a persisted store writes back while it is reset", () => {
    disposers.push(registerStoreReset("UI preferences", () => localStorage.setItem("vt-ui", '{"sidebar":true}')));
    clearUserData();
    expect(localStorage.getItem("vt-ui")).toBeNull();
  });
});

describe("clearUserData in the desktop host", () => {
  const installHost = (answers: Parameters<typeof installStubHost>[0]) => installStubHost(answers).calls;
  const marker = () => JSON.parse(localStorage.getItem(WIPE_MARKER_KEY) ?? "null") as { recordingIds: string[] } | null;

  it("removes the marker once every listed file is gone", async () => {
    const calls = installHost({
      list_recording_files: () => [{ recordingId: "r1", fileSizeBytes: 1, modifiedMs: 0 }],
      delete_all_recording_files: () => ({ deferredRecordingIds: [] }),
      clear_log_files: () => null,
    });
    await clearUserData().done;
    expect(calls.map(({ cmd }) => cmd).sort()).toEqual(["clear_log_files", "delete_all_recording_files", "list_recording_files"]);
    expect(marker()).toBeNull();
  });

  it("keeps the active recording and the listed files in the marker when the listing fails or files survive", async () => {
    useRecordingActivityStore.getState().activate("local-7", "Lecture", "recording", 0);
    installHost({
      list_recording_files: () => {
        throw "Could not read the recordings directory: gone";
      },
      delete_all_recording_files: () => ({ deferredRecordingIds: ["screen-recording-live"] }),
      clear_log_files: () => {
        throw "Cannot read the log directory: denied";
      },
    });
    await clearUserData().done;
    expect(marker()?.recordingIds).toEqual(["local-7", "screen-recording-live"]);
    expect(messagesAt("error")).toEqual(
      expect.arrayContaining([
        "Could not list the recording files before wiping them",
        "Native recording files survived the wipe; deferring to next launch",
        "Failed to clear the desktop log files",
      ]),
    );
  });

  it("logs a failing native delete and keeps the marker for the next start", async () => {
    installHost({ list_recording_files: () => [{ recordingId: "r1", fileSizeBytes: 1, modifiedMs: 0 }], clear_log_files: () => null });
    await clearUserData().done;
    expect(messagesAt("error")).toContain("Failed to clear native recording files; deferring to next launch");
    expect(marker()?.recordingIds).toEqual(["r1"]);
  });
});
