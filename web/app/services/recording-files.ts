// The native recording-file and log commands the wipe uses. Outside the desktop host they
// answer an empty list, an outcome with nothing deferred, and nothing; failures are raised.
import type { z } from "zod";
import { call, hasDesktopHost, valueOrThrow, type deleteAllOutcomeSchema, type recordingFileInfoSchema } from "../desktop/index.ts";

export type RecordingFileInfo = z.infer<typeof recordingFileInfoSchema>;
export type DeleteAllRecordingFilesOutcome = z.infer<typeof deleteAllOutcomeSchema>;

export async function listRecordingFiles(): Promise<RecordingFileInfo[]> {
  if (!hasDesktopHost()) return [];
  return valueOrThrow(await call("list_recording_files"));
}

export async function deleteAllRecordingFiles(): Promise<DeleteAllRecordingFilesOutcome> {
  if (!hasDesktopHost()) return { deferredRecordingIds: [] };
  return valueOrThrow(await call("delete_all_recording_files"));
}

export async function clearLogFiles(): Promise<void> {
  if (!hasDesktopHost()) return;
  valueOrThrow(await call("clear_log_files"));
}
