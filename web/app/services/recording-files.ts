// The native recordings of the desktop host as the interface reaches them: the recording-file and
// log commands with what each does outside the host and on a failure, the schemas of the
// recorder's events, and the host error texts the interface tests for. Every answer is checked
// against its schema by `call`; a malformed answer rejects like a command error.
import { z } from "zod";
import {
  call,
  hasDesktopHost,
  valueOrThrow,
  type deleteAllOutcomeSchema,
  type finishScreenRecordingOutcomeSchema,
  type probeRecordingOutcomeSchema,
  type recordingFileInfoSchema,
} from "../desktop/index.ts";

export type RecordingFileInfo = z.infer<typeof recordingFileInfoSchema>;
export type DeleteAllRecordingFilesOutcome = z.infer<typeof deleteAllOutcomeSchema>;
export type ProbeRecordingOutcome = z.infer<typeof probeRecordingOutcomeSchema>;
export type FinishScreenRecordingOutcome = z.infer<typeof finishScreenRecordingOutcomeSchema>;

export const NATIVE_RECORDINGS_ONLY = "Native recordings only exist in the desktop app";
export const RECORDING_NOT_FOUND = "RECORDING_NOT_FOUND";
export const RECORDING_SETTLING = "The recording is still finalizing";

// ---- events ----

/** A reason outside the state's list reads as "unknown". */
const reason = <const T extends readonly [string, ...string[]]>(values: T) => z.enum([...values, "unknown"]).catch("unknown");

export const recordingStateEventSchema = z.discriminatedUnion("state", [
  z.looseObject({ state: z.literal("stopped"), reason: reason(["userStopped", "userDeclined", "osStopped", "osStoppedLowDisk"]) }),
  z.looseObject({ state: z.literal("failed"), reason: reason(["writerFailed"]) }),
  z.looseObject({
    state: z.literal("micLost"),
    reason: reason(["unavailable", "denied", "fallbackDefault", "disconnected", "runtimeError", "interrupted", "stopped"]),
  }),
  z.looseObject({ state: z.literal("stalled"), reason: reason(["noSamples"]) }),
  z.looseObject({ state: z.literal("lowDisk"), reason: reason(["atStart", "midRecording", "systemLowSpace"]) }),
]);
export type RecordingStateEvent = z.infer<typeof recordingStateEventSchema>;

export const recordingLevelsEventSchema = z.object({ source: z.string(), bands: z.array(z.number()) });
export type RecordingLevelsEvent = z.infer<typeof recordingLevelsEventSchema>;

// ---- error texts ----

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error !== null && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") return (error as { message: string }).message;
  return "";
}

/** The file of the recording does not exist. */
export const isRecordingNotFound = (error: unknown): boolean => errorText(error).includes(RECORDING_NOT_FOUND);
/** The file is still settling after its finish: try again later. */
export const isRecordingSettlingError = (error: unknown): boolean => errorText(error).includes(RECORDING_SETTLING);

// ---- commands ----

/** The raw bytes of [offset, offset + length); the host answers fewer at the end of the file. */
export async function readRecordingChunk(recordingId: string, offset: number, length: number): Promise<ArrayBuffer> {
  if (!hasDesktopHost()) throw new Error(NATIVE_RECORDINGS_ONLY);
  return valueOrThrow(await call("read_recording_chunk", { recordingId, offset, length }));
}

export async function probeRecording(recordingId: string, options: { skipDuration?: boolean } = {}): Promise<ProbeRecordingOutcome> {
  if (!hasDesktopHost()) throw new Error(NATIVE_RECORDINGS_ONLY);
  return valueOrThrow(await call("probe_recording", { recordingId, skipDuration: options.skipDuration ?? false }));
}

/** Deletes the file; a refusal is left for a later sweep (the host has logged it). */
export async function deleteRecordingFile(recordingId: string): Promise<void> {
  if (!hasDesktopHost()) return;
  await call("delete_recording_file", { recordingId });
}

/** The number of files the host removed; 0 in a browser and on any failure. */
export async function sweepStaleRecordings(keepRecordingIds: readonly string[] = []): Promise<number> {
  if (!hasDesktopHost()) return 0;
  const outcome = await call("sweep_stale_recordings", { keepRecordingIds: [...keepRecordingIds] });
  return outcome.ok ? outcome.value : 0;
}

export async function listRecordingFiles(): Promise<RecordingFileInfo[]> {
  if (!hasDesktopHost()) return [];
  return valueOrThrow(await call("list_recording_files"));
}

export async function listRecordingFilesOrEmpty(): Promise<RecordingFileInfo[]> {
  return listRecordingFiles().catch(() => []);
}

export async function deleteAllRecordingFiles(): Promise<DeleteAllRecordingFilesOutcome> {
  if (!hasDesktopHost()) return { deferredRecordingIds: [] };
  return valueOrThrow(await call("delete_all_recording_files"));
}

export async function clearLogFiles(): Promise<void> {
  if (!hasDesktopHost()) return;
  valueOrThrow(await call("clear_log_files"));
}

// ---- helpers ----

/** A duration that is finite and above 0, else null (0 and null both mean unknown). */
export function positiveDurationOrNull(durationMs: number | null | undefined): number | null {
  return typeof durationMs === "number" && Number.isFinite(durationMs) && durationMs > 0 ? durationMs : null;
}

/** The lower-cased extension of a pending session's file name; "mov" when it has none. */
export function recordingExtension(filename: string): string {
  const dot = filename.lastIndexOf(".");
  if (dot <= 0) return "mov";
  const extension = filename.slice(dot + 1).toLowerCase();
  return extension === "" ? "mov" : extension;
}
