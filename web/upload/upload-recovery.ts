// Uploads of a finished blob that stay recoverable: the blob is cached and listed in the recovery
// index while it uploads, and both go once the upload completed; a failure leaves them for the
// recovery page.
import { createLogger } from "../app/core/logger.ts";
import { deleteRecovery, putRecoveryBlob } from "../app/services/recovery-cache.ts";
import type { PendingSession, UploadRecoveryStore } from "../app/services/recovery-index.ts";
import { audioFileOf, uploadAudioRecording, uploadFile, type AudioUploadRequest, type FileUploadRequest } from "./upload-helpers.ts";

const log = createLogger("UploadRecovery");

export type RecoveryEntryStore = Pick<UploadRecoveryStore, "addPendingSession" | "removePendingSession">;

async function withRecovery<T>(
  blob: Blob,
  entry: (recoveryId: string) => PendingSession,
  cacheWarning: string,
  upload: () => Promise<T>,
  store: RecoveryEntryStore,
  onCached?: (cached: boolean) => Promise<void>,
): Promise<T> {
  const recoveryId = globalThis.crypto.randomUUID();
  try {
    await putRecoveryBlob(recoveryId, blob);
  } catch (error) {
    log.warn(cacheWarning, error);
    await onCached?.(false);
    return upload();
  }
  store.addPendingSession(entry(recoveryId));
  await onCached?.(true);
  const result = await upload();
  await deleteRecovery(recoveryId).catch(() => undefined);
  store.removePendingSession(recoveryId);
  return result;
}

/**
 * `onCached` hears whether the safety copy is stored (and listed) before the upload starts, so a
 * caller may drop its own copy of the bytes only once this one holds them.
 */
export function uploadRecordingWithRecovery(
  request: AudioUploadRequest,
  store: RecoveryEntryStore,
  onCached?: (cached: boolean) => Promise<void>,
): Promise<{ sessionId: string; uploadId: string }> {
  const { mimeType, filename } = audioFileOf(request.audioBlob);
  return withRecovery(
    request.audioBlob,
    (recoveryId) => ({
      recoveryId,
      type: "recording",
      title: request.title,
      filename,
      mimeType,
      durationMs: request.durationMs,
      blobSizeBytes: request.audioBlob.size,
      createdAt: Date.now(),
    }),
    "Failed to cache recording for recovery, uploading without recovery",
    () => uploadAudioRecording(request),
    store,
    onCached,
  );
}

export function uploadFileWithRecovery(request: FileUploadRequest, store: RecoveryEntryStore): Promise<string> {
  return withRecovery(
    request.file,
    (recoveryId) => ({
      recoveryId,
      type: "file-upload",
      title: request.title,
      filename: request.filename,
      mimeType: request.file.type || "application/octet-stream",
      durationMs: request.durationMs,
      blobSizeBytes: request.file.size,
      createdAt: Date.now(),
      ...(request.localSessionId ? { localSessionId: request.localSessionId } : {}),
    }),
    "Failed to cache file for recovery, uploading without recovery",
    () => uploadFile(request),
    store,
  );
}

/** Drops the cache and entry of a finished recording, and of the recording it resumed. */
export async function clearRecordingRecovery(
  { recordingRecoveryId, resumedFromRecoveryId }: { recordingRecoveryId: string; resumedFromRecoveryId?: string },
  store: Pick<UploadRecoveryStore, "removePendingSession">,
): Promise<void> {
  await deleteRecovery(recordingRecoveryId).catch((error: unknown) => log.warn("Failed to delete in-progress recovery chunks", error));
  store.removePendingSession(recordingRecoveryId);
  if (!resumedFromRecoveryId) return;
  await deleteRecovery(resumedFromRecoveryId).catch((error: unknown) => log.warn("Failed to delete original recovery blob", error));
  store.removePendingSession(resumedFromRecoveryId);
}
