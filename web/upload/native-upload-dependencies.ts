// The step machine's dependencies for one queue pass, bound to the real host commands, service
// calls and stores. A pass is stale once the application's auth generation moved on (a sign-out
// or a local-data wipe): from then on it starts no host or server operation (each refuses with
// `UploadAbortedError`), removes no entry and reports no progress.
import { getAuthGeneration } from "../app/auth/token-storage.ts";
import { createLogger } from "../app/core/logger.ts";
import { postBookmarkBatch } from "../app/sessions/bookmarks-api.ts";
import {
  deleteRecordingFile,
  isRecordingNotFound,
  probeRecording,
  readRecordingChunk,
} from "../app/services/recording-files.ts";
import { useUploadRecoveryStore } from "../app/services/recovery-index.ts";
import { useUploadProgressStore } from "../app/services/upload-progress.ts";
import { discardStagedBookmarks, postStagedBookmarks } from "../recording/staged-bookmarks.ts";
import { DEFAULT_RETRY, type RetryPolicy } from "./multipart-uploader.ts";
import { getUploadStatus, refreshMultipartUpload } from "./upload-api.ts";
import { UploadAbortedError } from "./upload-errors.ts";
import { createRecordingSession, createRecordingUpload, uploadNativeRecordingParts } from "./upload-helpers.ts";
import type { NativeUploadDependencies } from "./upload-step-machine.ts";

const log = createLogger("UploadQueue");

export interface NativeUploadPass {
  /** The pass's abort signal. */
  signal: AbortSignal;
  /** The generation the pass began under (read now when not given). */
  generation?: number;
  /** The current generation; the application's by default. */
  currentGeneration?: () => number;
  logWarning?: (message: string, detail?: unknown) => void;
  /** Retries of each part and of the bookmark batch. */
  retry?: RetryPolicy;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Runs `send` under the retry policy: waits of base delay × the failed attempt's number. */
async function withRetry(send: () => Promise<unknown>, retry: RetryPolicy, isStale: () => boolean): Promise<void> {
  const attempts = Number.isInteger(retry.attempts) && retry.attempts >= 1 ? retry.attempts : 1;
  for (let attempt = 1; ; attempt += 1) {
    try {
      await send();
      return;
    } catch (error) {
      if (attempt >= attempts || error instanceof UploadAbortedError) throw error;
      await sleep(retry.baseDelayMs * attempt);
      if (isStale()) throw new UploadAbortedError();
    }
  }
}

export function createNativeUploadDependencies(pass: NativeUploadPass): NativeUploadDependencies {
  const current = pass.currentGeneration ?? getAuthGeneration;
  const generation = pass.generation ?? current();
  const retry = pass.retry ?? DEFAULT_RETRY;
  // The uploader checks its signal between parts and before the completion: a pass found stale
  // aborts it, so nothing further is sent once any of its operations saw the change.
  const controller = new AbortController();
  if (pass.signal.aborted) controller.abort();
  else pass.signal.addEventListener("abort", () => controller.abort(), { once: true });
  const isStale = () => {
    const stale = current() !== generation;
    if (stale) controller.abort();
    return stale;
  };
  const logWarning = pass.logWarning ?? ((message: string, detail?: unknown) => log.error(message, detail));

  /** The operation, refused once the pass is stale or aborted. */
  const guarded =
    <A extends unknown[], R>(operation: (...args: A) => Promise<R>) =>
    async (...args: A): Promise<R> => {
      if (isStale() || controller.signal.aborted) throw new UploadAbortedError();
      return operation(...args);
    };
  const recovery = () => useUploadRecoveryStore.getState();

  return {
    probeRecording: guarded((recordingId: string, options: { skipDuration: boolean }) => probeRecording(recordingId, options)),
    isRecordingNotFound,
    readRecordingChunk: guarded(readRecordingChunk),
    deleteRecordingFile: guarded(deleteRecordingFile),
    createRecordingSession: guarded(createRecordingSession),
    createRecordingUpload: guarded(createRecordingUpload),
    uploadNativeRecordingParts: guarded((request) => uploadNativeRecordingParts({ retry, ...request })),
    refreshMultipartUpload: guarded(refreshMultipartUpload),
    getUploadStatus: guarded(getUploadStatus),
    persistUpload: (recoveryId, plan) => recovery().setUploadState(recoveryId, plan),
    appendUploadedPart: (recoveryId, part, now) => recovery().appendUploadedPart(recoveryId, part, now),
    removeEntry: (recoveryId) => {
      if (!isStale()) recovery().removePendingSession(recoveryId);
    },
    discardStagedBookmarks,
    persistBookmarks: guarded(async (uploadId: string, recoveryId: string) => {
      // The entry goes once the upload is done, so a failed batch has no later attempt.
      await postStagedBookmarks(recoveryId, (timestamps) => withRetry(() => guarded(postBookmarkBatch)(uploadId, timestamps), retry, isStale));
    }),
    onProgress: (recoveryId, completedParts, totalParts) => {
      if (!isStale()) useUploadProgressStore.getState().setProgress(recoveryId, { currentPart: completedParts, totalParts });
    },
    onPartsReset: (recoveryId) => {
      if (!isStale()) useUploadProgressStore.getState().clearProgress(recoveryId);
    },
    logWarning,
    isOnline: () => (typeof navigator === "undefined" ? true : navigator.onLine),
    now: () => Date.now(),
    signal: controller.signal,
  };
}
