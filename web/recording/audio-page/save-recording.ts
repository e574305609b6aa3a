// Saving an audio recording as a new session: the upload with its safety copy, then the staged
// bookmarks, the slides and the folder. Only a failed upload fails the save.
import { createLogger } from "../../app/core/logger.ts";
import { fixWebmDuration } from "../../app/services/recovery-cache.ts";
import { useUploadRecoveryStore } from "../../app/services/recovery-index.ts";
import { postBookmarkBatch } from "../../app/sessions/bookmarks-api.ts";
import { moveSessionToFolder } from "../../app/sessions/sessions-api.ts";
import { useSessionStore } from "../../app/sessions/session-store.ts";
import { clearRecordingRecovery, uploadRecordingWithRecovery, uploadSupplementaryFile, type OnProgress } from "../../upload/index.ts";
import { postStagedBookmarks } from "../staged-bookmarks.ts";

const log = createLogger("RecordPage");

export const BOOKMARK_BATCH_ATTEMPTS = 3;
export const BOOKMARK_RETRY_BASE_MS = 2_000;

export interface SaveRecordingRequest {
  title: string;
  blob: Blob;
  durationMs: number;
  localSessionId: string;
  /** This page's recovery id, and the restored recording's when there is one. */
  recoveryId: string;
  restoredRecoveryId?: string;
  folderId?: string;
  supplementaryFiles: readonly File[];
  onProgress?: OnProgress;
}

export interface SaveDependencies {
  upload: typeof uploadRecordingWithRecovery;
  clearRecovery: (ids: { recordingRecoveryId: string; resumedFromRecoveryId?: string }) => Promise<void>;
  fixDuration: typeof fixWebmDuration;
  postBookmarks: typeof postBookmarkBatch;
  uploadSupplementary: typeof uploadSupplementaryFile;
  fileIntoFolder: (sessionId: string, folderId: string) => Promise<unknown>;
  resetSessions: () => void;
  sleep: (ms: number) => Promise<void>;
}

export const defaultSaveDependencies = (): SaveDependencies => ({
  upload: uploadRecordingWithRecovery,
  clearRecovery: (ids) => clearRecordingRecovery(ids, useUploadRecoveryStore.getState()),
  fixDuration: fixWebmDuration,
  postBookmarks: postBookmarkBatch,
  uploadSupplementary: uploadSupplementaryFile,
  fileIntoFolder: moveSessionToFolder,
  resetSessions: () => useSessionStore.getState().reset(),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
});

export interface SaveOutcome {
  sessionId: string;
  /** null without a folder. */
  filed: boolean | null;
}

async function withRetries(send: () => Promise<void>, sleep: (ms: number) => Promise<void>): Promise<void> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await send();
    } catch (error) {
      if (attempt >= BOOKMARK_BATCH_ATTEMPTS) throw error;
      await sleep(BOOKMARK_RETRY_BASE_MS * attempt);
    }
  }
}

/** A failed save; `ownCopyKept` when the page's own slices are the only copy left. */
export class RecordingSaveError extends Error {
  constructor(
    readonly ownCopyKept: boolean,
    cause: unknown,
  ) {
    super("The recording could not be saved", { cause });
  }
}

/**
 * Throws `RecordingSaveError` when the upload failed; the recording stays in the recovery cache.
 * A recording without a byte is refused before anything is sent: saving it would report success
 * for a session with nothing in it.
 */
export async function saveRecording(request: SaveRecordingRequest, deps: SaveDependencies = defaultSaveDependencies()): Promise<SaveOutcome> {
  if (request.blob.size === 0) {
    log.error("The recorder delivered no audio; nothing was uploaded");
    throw new RecordingSaveError(true, new Error("empty recording"));
  }
  const ids = { recordingRecoveryId: request.recoveryId, resumedFromRecoveryId: request.restoredRecoveryId };
  const blob = request.restoredRecoveryId && request.durationMs > 0 ? await deps.fixDuration(request.blob, request.durationMs) : request.blob;
  // The page's slices go only once the safety copy holds the whole recording; without a copy
  // they stay until the upload succeeded.
  let cleared = false;
  let uploaded: { sessionId: string; uploadId: string };
  try {
    uploaded = await deps.upload(
      { localSessionId: request.localSessionId, title: request.title, audioBlob: blob, durationMs: request.durationMs, onProgress: request.onProgress, renameOnReuse: true },
      useUploadRecoveryStore.getState(),
      async (cached) => {
        if (!cached) return;
        await deps.clearRecovery(ids);
        cleared = true;
      },
    );
  } catch (error) {
    throw new RecordingSaveError(!cleared, error);
  }
  const { sessionId, uploadId } = uploaded;
  if (!cleared) await deps.clearRecovery(ids);

  try {
    await postStagedBookmarks(request.localSessionId, (timestamps) => withRetries(() => deps.postBookmarks(uploadId, timestamps), deps.sleep));
  } catch (error) {
    log.warn("Recording saved but bookmarks could not be persisted", error);
  }
  for (const file of request.supplementaryFiles) {
    try {
      await deps.uploadSupplementary({ sessionId, file });
    } catch (error) {
      log.warn(`Failed to upload supplementary file "${file.name}"`, error);
    }
  }
  let filed: boolean | null = null;
  if (request.folderId) {
    try {
      await deps.fileIntoFolder(sessionId, request.folderId);
      filed = true;
    } catch (error) {
      log.warn("Recording saved but could not be filed into folder", error);
      filed = false;
    }
  }
  deps.resetSessions();
  return { sessionId, filed };
}
