import { afterEach, describe, expect, it } from "vitest";
import { installStubHost, removeStubHost, type StubHandler } from "../desktop/testing/stub-host.ts";
import type { HostCommandName } from "../desktop/index.ts";
import {
  deleteAllRecordingFiles,
  deleteRecordingFile,
  isRecordingNotFound,
  isRecordingSettlingError,
  listRecordingFiles,
  listRecordingFilesOrEmpty,
  positiveDurationOrNull,
  probeRecording,
  readRecordingChunk,
  recordingExtension,
  recordingLevelsEventSchema,
  recordingStateEventSchema,
  sweepStaleRecordings,
  clearLogFiles,
} from "./recording-files.ts";

const FILES = [{ recordingId: "screen-recording-a", fileSizeBytes: 10, modifiedMs: 5 }];
const refuse = (text: string): StubHandler => () => Promise.reject(text);
const answer = (value: unknown): StubHandler => () => value;

type Case = {
  name: string;
  run: () => Promise<unknown>;
  command: HostCommandName;
  args?: Record<string, unknown>;
  /** In the desktop host when the command answers `hostAnswer`. */
  hostAnswer: unknown;
  desktop: unknown;
  /** When the host refuses: the text it rejects with, or the answer it is given instead. */
  onError: { rejects: true } | { value: unknown };
  /** In a browser: the answer, or the rejection text. */
  browser: { value: unknown } | { rejects: string };
};

const BROWSER_REJECTION = "Native recordings only exist in the desktop app";
const bytes = new Uint8Array([1, 2, 3]).buffer;

const CASES: Case[] = [
  { name: "readRecordingChunk", run: () => readRecordingChunk("r", 0, 3), command: "read_recording_chunk", args: { recordingId: "r", offset: 0, length: 3 }, hostAnswer: bytes, desktop: bytes, onError: { rejects: true }, browser: { rejects: BROWSER_REJECTION } },
  { name: "probeRecording", run: () => probeRecording("r"), command: "probe_recording", args: { recordingId: "r", skipDuration: false }, hostAnswer: { durationMs: null, fileSizeBytes: 7 }, desktop: { durationMs: null, fileSizeBytes: 7 }, onError: { rejects: true }, browser: { rejects: BROWSER_REJECTION } },
  { name: "deleteRecordingFile", run: () => deleteRecordingFile("r"), command: "delete_recording_file", args: { recordingId: "r" }, hostAnswer: null, desktop: undefined, onError: { value: undefined }, browser: { value: undefined } },
  { name: "sweepStaleRecordings", run: () => sweepStaleRecordings(["keep"]), command: "sweep_stale_recordings", args: { keepRecordingIds: ["keep"] }, hostAnswer: 2, desktop: 2, onError: { value: 0 }, browser: { value: 0 } },
  { name: "deleteAllRecordingFiles", run: () => deleteAllRecordingFiles(), command: "delete_all_recording_files", hostAnswer: { deferredRecordingIds: ["a"] }, desktop: { deferredRecordingIds: ["a"] }, onError: { rejects: true }, browser: { value: { deferredRecordingIds: [] } } },
  { name: "clearLogFiles", run: () => clearLogFiles(), command: "clear_log_files", hostAnswer: null, desktop: undefined, onError: { rejects: true }, browser: { value: undefined } },
  { name: "listRecordingFiles", run: () => listRecordingFiles(), command: "list_recording_files", hostAnswer: FILES, desktop: FILES, onError: { rejects: true }, browser: { value: [] } },
  { name: "listRecordingFilesOrEmpty", run: () => listRecordingFilesOrEmpty(), command: "list_recording_files", hostAnswer: FILES, desktop: FILES, onError: { value: [] }, browser: { value: [] } },
];

describe("the native recording commands", () => {
  afterEach(removeStubHost);

  it.each(CASES)("$name: in the desktop host, on a host error and in a browser", async (row) => {
    const host = installStubHost({ [row.command]: answer(row.hostAnswer) });
    await expect(row.run()).resolves.toEqual(row.desktop);
    expect(host.calls).toEqual([{ cmd: row.command, args: row.args }]);

    installStubHost({ [row.command]: refuse("Cannot open recording file: gone") });
    if ("rejects" in row.onError) await expect(row.run()).rejects.toThrow("Cannot open recording file: gone");
    else await expect(row.run()).resolves.toEqual(row.onError.value);

    removeStubHost();
    if ("rejects" in row.browser) await expect(row.run()).rejects.toThrow(row.browser.rejects);
    else await expect(row.run()).resolves.toEqual(row.browser.value);
  });

  it("rejects a malformed answer like a command error", async () => {
    installStubHost({ probe_recording: answer({ durationMs: -1, fileSizeBytes: 7 }), list_recording_files: answer([{ recordingId: "a" }]) });
    await expect(probeRecording("r", { skipDuration: true })).rejects.toThrow("answered an unexpected value");
    await expect(listRecordingFiles()).rejects.toThrow("answered an unexpected value");
    await expect(listRecordingFilesOrEmpty()).resolves.toEqual([]);
  });

  it("recognises the missing and the settling file in texts and error objects", () => {
    expect([isRecordingNotFound("RECORDING_NOT_FOUND"), isRecordingNotFound(new Error("host: RECORDING_NOT_FOUND")), isRecordingNotFound("The recording is still finalizing")]).toEqual([true, true, false]);
    expect([isRecordingSettlingError({ message: "The recording is still finalizing" }), isRecordingSettlingError(null), isRecordingSettlingError("RECORDING_NOT_FOUND")]).toEqual([true, false, false]);
  });
});

describe("the recorder's events", () => {
  it.each([
    [{ state: "failed", reason: "diskOnFire" }, "unknown"],
    [{ state: "failed", reason: "writerFailed" }, "writerFailed"],
    [{ state: "stopped", reason: "osStoppedLowDisk" }, "osStoppedLowDisk"],
    [{ state: "micLost", reason: "fallbackDefault" }, "fallbackDefault"],
    [{ state: "micLost" }, "unknown"],
    [{ state: "stalled", reason: 7 }, "unknown"],
    [{ state: "lowDisk", reason: "systemLowSpace" }, "systemLowSpace"],
  ])("%o reads with reason %s", (payload, reason) => {
    expect(recordingStateEventSchema.parse(payload).reason).toBe(reason);
  });

  it("refuses a payload of an unknown state and levels that are not numbers", () => {
    expect(recordingStateEventSchema.safeParse({ state: "exploded", reason: "x" }).success).toBe(false);
    expect(recordingLevelsEventSchema.safeParse({ source: "mic", bands: [0.1, "loud"] }).success).toBe(false);
    expect(recordingLevelsEventSchema.parse({ source: "mic", bands: [0.1, 0.4] })).toEqual({ source: "mic", bands: [0.1, 0.4] });
  });
});

describe("the helpers", () => {
  it.each([
    [1234, 1234],
    [0, null],
    [-5, null],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
    [null, null],
  ])("positiveDurationOrNull(%s) is %s", (value, expected) => {
    expect(positiveDurationOrNull(value)).toBe(expected);
  });

  it.each([
    ["screen-recording.MOV", "mov"],
    ["recording.webm", "webm"],
    ["archive.tar.GZ", "gz"],
    [".hidden", "mov"],
    ["no-extension", "mov"],
    ["trailing.", "mov"],
  ])("recordingExtension(%s) is %s", (filename, extension) => {
    expect(recordingExtension(filename)).toBe(extension);
  });
});
