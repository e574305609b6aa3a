// What saving a finished screen recording does: a native file is handed to the background upload
// queue through its recovery entry; a browser recording is uploaded by the page, keeping a safety
// copy until the service has it. Also the recovery entry a recording keeps while it runs.
import { createLogger } from "../../app/core/logger.ts";
import { putRecoveryChunk } from "../../app/services/recovery-cache.ts";
import type { PendingSession, UploadRecoveryStore } from "../../app/services/recovery-index.ts";
import type { FileUploadRequest } from "../../upload/upload-helpers.ts";
import { createUploadPlan } from "../../upload/upload-step-machine.ts";
import type { ScreenCaptureFinish } from "../screen/screen-capture-engine.ts";
import { postStagedBookmarks } from "../staged-bookmarks.ts";

const log = createLogger("ScreenRecord");

export const NATIVE_FILENAME = "screen-recording.mov";
export const BROWSER_FILENAME = "screen-recording.webm";
/** Waits before the second and third attempt at posting the bookmarks. */
export const BOOKMARK_RETRY_WAITS_MS = [2_000, 4_000] as const;

export type RecoveryStore = Pick<UploadRecoveryStore, "pendingSessions" | "addPendingSession" | "upsertPendingSession" | "removePendingSession" | "setUploadState">;

export interface SaveDependencies {
  recordingId: string;
  localSessionId: string;
  store: () => RecoveryStore;
  userId: () => string | null;
  untitled: string;
  now: () => number;
  notify: (kind: "success" | "info" | "error", key: string) => void;
  goToDashboard: () => void;
  resetSessionList: () => void;
  uploadFile: (request: FileUploadRequest, store: Pick<UploadRecoveryStore, "addPendingSession" | "removePendingSession">) => Promise<string>;
  postBookmarkBatch: (uploadId: string, timestamps: number[]) => Promise<void>;
  deleteRecovery: (recoveryId: string) => Promise<void>;
  sleep: (ms: number) => Promise<void>;
}

export interface SaveRequest {
  title: string;
  result: ScreenCaptureFinish;
  durationMs: number;
  correlationId: string;
  onProgress: (completed: number, total: number) => void;
}

/** The entry a native recording gets at its start, so it is recoverable from its first second. */
export function nativeRecordingEntry(recordingId: string, localSessionId: string, untitled: string, now: number): PendingSession {
  return {
    recoveryId: recordingId,
    nativeRecordingId: recordingId,
    type: "recording",
    title: untitled,
    filename: NATIVE_FILENAME,
    mimeType: "video/quicktime",
    durationMs: null,
    blobSizeBytes: 0,
    createdAt: now,
    localSessionId,
  };
}

/** Caches a browser slice and grows the recording's entry by it. */
export async function cacheBrowserSlice(
  deps: Pick<SaveDependencies, "recordingId" | "localSessionId" | "store" | "untitled" | "now">,
  slice: { index: number; blob: Blob; mimeType: string; title: string },
  put: (recoveryId: string, index: number, blob: Blob) => Promise<void> = putRecoveryChunk,
): Promise<void> {
  try {
    await put(deps.recordingId, slice.index, slice.blob);
  } catch (error) {
    log.warn("Failed to cache screen recording chunk:", error);
  }
  const store = deps.store();
  const existing = store.pendingSessions.find((entry) => entry.recoveryId === deps.recordingId);
  store.upsertPendingSession(deps.recordingId, {
    type: "recording",
    title: slice.title.trim() || deps.untitled,
    filename: BROWSER_FILENAME,
    mimeType: slice.mimeType,
    durationMs: (slice.index + 1) * 1_000,
    blobSizeBytes: (existing?.blobSizeBytes ?? 0) + slice.blob.size,
    createdAt: existing?.createdAt ?? deps.now(),
    localSessionId: deps.localSessionId,
  });
}

/** Runs `attempt` up to 1 + waits.length times, waiting between attempts; the last failure is raised. */
export async function withRetries<T>(attempt: () => Promise<T>, waits: readonly number[], sleep: (ms: number) => Promise<void>): Promise<T> {
  for (let index = 0; ; index += 1) {
    try {
      return await attempt();
    } catch (error) {
      const wait = waits[index];
      if (wait === undefined) throw error;
      await sleep(wait);
    }
  }
}

/** Hands a native recording to the queue (or keeps it for recovery); an empty file is dropped. */
export function saveNativeRecording(deps: SaveDependencies, request: SaveRequest & { result: { kind: "native" } }): void {
  const { result } = request;
  const store = deps.store();
  if (result.fileSizeBytes === 0 && !result.sizeUnknown) {
    store.removePendingSession(deps.recordingId);
    deps.resetSessionList();
    deps.notify("error", "toast.screenRecordingEmpty");
    deps.goToDashboard();
    return;
  }
  const existing = store.pendingSessions.find((entry) => entry.recoveryId === deps.recordingId);
  store.upsertPendingSession(deps.recordingId, {
    ...(existing ?? nativeRecordingEntry(deps.recordingId, deps.localSessionId, deps.untitled, deps.now())),
    title: request.title,
    durationMs: Math.max(result.durationMs, Math.round(request.durationMs)),
    blobSizeBytes: result.fileSizeBytes,
  });
  const userId = deps.userId();
  if (!userId) {
    deps.notify("info", "toast.recordingKeptForRecovery");
    deps.goToDashboard();
    return;
  }
  try {
    store.setUploadState(deps.recordingId, createUploadPlan({ fileSizeBytes: result.fileSizeBytes, now: deps.now(), ownerUserId: userId }));
  } catch (error) {
    log.error("Could not queue the upload:", error);
    deps.notify("error", "toast.recordingKeptForRecovery");
    deps.goToDashboard();
    return;
  }
  deps.notify("success", "toast.uploadingInBackground");
  deps.goToDashboard();
}

/**
 * A browser recording's one-second cache and its upload. Slices are cached one after another; the
 * cache and its entry go only once the joined recording's safety copy is stored (or, when it could
 * not be, once the upload succeeded), so a failure never leaves the recording without a copy on
 * the recovery page, and a slice that arrives during the save cannot bring the entry back.
 */
export function browserRecordingCache(deps: SaveDependencies, put?: (recoveryId: string, index: number, blob: Blob) => Promise<void>) {
  let safetyCopyId: string | null = null;
  let closed = false;
  let caching: Promise<void> = Promise.resolve();
  const removeChunks = () => {
    if (closed) return;
    closed = true;
    void caching.then(() => {
      void deps.deleteRecovery(deps.recordingId).catch(() => undefined);
      deps.store().removePendingSession(deps.recordingId);
    });
  };
  const cacheSlice = (slice: { index: number; blob: Blob; mimeType: string; title: string }): Promise<void> => {
    caching = caching.then(() => (closed ? undefined : cacheBrowserSlice(deps, slice, put)));
    return caching;
  };
  const save = async (request: SaveRequest & { result: { kind: "blob" } }): Promise<void> => {
    const { result } = request;
    const file = new File([result.blob], BROWSER_FILENAME, { type: result.blob.type || result.mimeType });
    const store = deps.store();
    const earlierCopy = safetyCopyId;
    const tracking = {
      addPendingSession: (entry: PendingSession) => {
        store.addPendingSession(entry);
        safetyCopyId = entry.recoveryId;
        // The copy from an earlier failed attempt is superseded by this one.
        if (earlierCopy) {
          void deps.deleteRecovery(earlierCopy).catch(() => undefined);
          store.removePendingSession(earlierCopy);
        }
        removeChunks();
      },
      removePendingSession: (recoveryId: string) => {
        store.removePendingSession(recoveryId);
        if (recoveryId === safetyCopyId) safetyCopyId = null;
      },
    };
    let uploadId: string;
    try {
      uploadId = await deps.uploadFile(
        {
          file,
          title: request.title,
          filename: BROWSER_FILENAME,
          durationMs: request.durationMs,
          onProgress: request.onProgress,
          localSessionId: deps.localSessionId,
          renameOnReuse: true,
        },
        tracking,
      );
    } catch (error) {
      log.error("Screen recording upload failed:", error);
      deps.notify("error", "toast.recordingSaveFailed");
      throw error;
    }
    removeChunks();
    await caching;
    try {
      await withRetries(
        () => postStagedBookmarks(request.correlationId, (timestamps) => deps.postBookmarkBatch(uploadId, timestamps)),
        BOOKMARK_RETRY_WAITS_MS,
        deps.sleep,
      );
    } catch (error) {
      log.warn("Recording saved but bookmarks could not be persisted:", error);
    }
    deps.resetSessionList();
    deps.notify("success", "toast.recordingSaved");
    deps.goToDashboard();
  };
  /** Removes the cache and entry (a discard, or a leave before the recording ended). */
  const drop = () => removeChunks();
  return { cacheSlice, save, drop };
}
