// The native recording-file and log commands the wipe uses. Outside the desktop host they
// answer an empty list, an outcome with nothing deferred, and nothing; failures are raised.
import { z } from "zod";
import { callNative, valueOrThrow } from "./native.ts";

const recordingFileInfoSchema = z.object({
  recordingId: z.string(),
  fileSizeBytes: z.number().int().nonnegative(),
  modifiedMs: z.number().int().nonnegative(),
});
const deleteAllOutcomeSchema = z.object({ deferredRecordingIds: z.array(z.string()) });

export type RecordingFileInfo = z.infer<typeof recordingFileInfoSchema>;
export type DeleteAllRecordingFilesOutcome = z.infer<typeof deleteAllOutcomeSchema>;

export async function listRecordingFiles(): Promise<RecordingFileInfo[]> {
  const answer = valueOrThrow(await callNative<unknown>("list_recording_files", undefined, []));
  return z.array(recordingFileInfoSchema).parse(answer);
}

export async function deleteAllRecordingFiles(): Promise<DeleteAllRecordingFilesOutcome> {
  const answer = valueOrThrow(await callNative<unknown>("delete_all_recording_files", undefined, { deferredRecordingIds: [] }));
  return deleteAllOutcomeSchema.parse(answer);
}

export async function clearLogFiles(): Promise<void> {
  valueOrThrow(await callNative<unknown>("clear_log_files", undefined, null));
}
