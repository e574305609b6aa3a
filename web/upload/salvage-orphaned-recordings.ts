// At each start inside the desktop host: finish a capture that outlived its page, complete a wipe
// that could not delete busy files, and list every remaining unindexed recording file on the
// recovery page. Only the "main" window does this; a pop-out would race it.
import { useEffect } from "react";
import { toast } from "sonner";
import { createLogger } from "../app/core/logger.ts";
import { call, currentWindowLabel, valueOrThrow } from "../app/desktop/index.ts";
import { isDesktopShell } from "../app/desktop/shell-flags.ts";
import { announce } from "../app/feedback/index.ts";
import { deleteRecordingFile, listRecordingFiles, listRecordingFilesOrEmpty, sweepStaleRecordings, type RecordingFileInfo } from "../app/services/recording-files.ts";
import { keptNativeRecordingIds, useUploadRecoveryStore } from "../app/services/recovery-index.ts";
import { countWipeAttempt, isCoveredByWipe, predatesWipe, readWipeMarker, settleWipeMarker, WIPE_MARKER_MAX_ATTEMPTS } from "../app/services/wipe-marker.ts";
import { t } from "../i18n/index.ts";
import { discardStagedBookmarks } from "../recording/staged-bookmarks.ts";

const log = createLogger("Salvage");

export const RELOAD_TOAST_MS = 10_000;

type Cancelled = () => boolean;

const indexedIds = () => new Set(keptNativeRecordingIds(useUploadRecoveryStore.getState()));

/** Whether this page may salvage and sweep: the main window inside the desktop host. */
export const runsHousekeeping = (): boolean => isDesktopShell && currentWindowLabel() === "main";

function countAttempt(now: number, reason: unknown): void {
  const counted = countWipeAttempt(now);
  if (!counted) log.error("Deferred recordings wipe has no marker left to keep", reason);
  else log.error("Deferred recordings wipe incomplete; keeping the marker", { attempts: counted.attempts, reason });
}

/** Deletes what a refused wipe left; answers the file list read afterwards, or null. */
export async function finishDeferredWipe(cancelled: Cancelled, now: number, activeRecordingId: string | null): Promise<RecordingFileInfo[] | null> {
  const marker = readWipeMarker(now);
  if (!marker) return null;
  if (marker.attempts >= WIPE_MARKER_MAX_ATTEMPTS) {
    log.error("Deferred recordings wipe abandoned after too many attempts", { attempts: marker.attempts, requestedAt: marker.requestedAt });
    return null;
  }
  const indexed = indexedIds();
  const due = (file: RecordingFileInfo) => marker.recordingIds.includes(file.recordingId) || (!indexed.has(file.recordingId) && predatesWipe(file.modifiedMs, marker));
  let files: RecordingFileInfo[];
  try {
    files = await listRecordingFiles();
  } catch (error) {
    countAttempt(now, error);
    return null;
  }
  for (const file of files.filter(due)) {
    if (cancelled()) return null;
    log.error("Deleting a recording file left by a refused wipe", file.recordingId);
    await deleteRecordingFile(file.recordingId).catch(() => undefined);
  }
  try {
    files = await listRecordingFiles();
  } catch (error) {
    countAttempt(now, error);
    return null;
  }
  const surviving = files.filter(due);
  if (surviving.length > 0) {
    countAttempt(now, { survivingFiles: surviving.length });
    return files;
  }
  if (activeRecordingId !== null) {
    log.error("Deferred recordings wipe cannot be verified while a capture is active", activeRecordingId);
    return files;
  }
  if (!settleWipeMarker(marker, now)) log.error("A sign-out changed the marker meanwhile; leaving it for the next launch", { requestedAt: marker.requestedAt });
  return files;
}

/** Gives every unindexed file that no wipe covers a plan-less entry for the recovery page. */
export async function adoptOrphanedRecordings(cancelled: Cancelled, now: number, files: RecordingFileInfo[] | null): Promise<void> {
  const list = files ?? (await listRecordingFilesOrEmpty());
  if (cancelled() || list.length === 0) return;
  const marker = readWipeMarker(now);
  const indexed = indexedIds();
  for (const file of list) {
    if (indexed.has(file.recordingId)) continue;
    if (marker && isCoveredByWipe(file, marker)) {
      log.error("Leaving a pre-wipe recording file quarantined", file.recordingId);
      continue;
    }
    log.error("Adopting a recording file with no recovery entry", file.recordingId);
    useUploadRecoveryStore.getState().upsertPendingSession(file.recordingId, {
      recoveryId: file.recordingId,
      nativeRecordingId: file.recordingId,
      type: "recording",
      title: t("recording.untitledScreenRecording"),
      filename: "screen-recording.mov",
      mimeType: "video/quicktime",
      durationMs: null,
      blobSizeBytes: file.fileSizeBytes,
      createdAt: file.modifiedMs > 0 ? file.modifiedMs : now,
    });
  }
}

/** Finishes a capture that a reload orphaned; answers its id, or null when none ran. */
async function finishOrphanedCapture(): Promise<string | null> {
  const active = valueOrThrow(await call("screen_recording_active"));
  if (active === null) return null;
  log.error("Salvaging a screen recording orphaned by a reload", active);
  const finished = valueOrThrow(await call("finish_screen_recording"));
  const entry = useUploadRecoveryStore.getState().pendingSessions.find((item) => item.nativeRecordingId === (finished.recordingId || active));
  if (finished.fileSizeBytes === 0 && !finished.sizeUnknown) {
    // Nothing was captured: no upload can follow, so nothing waits on the recovery page.
    if (entry) {
      discardStagedBookmarks(entry.recoveryId);
      useUploadRecoveryStore.getState().removePendingSession(entry.recoveryId);
    }
    await deleteRecordingFile(finished.recordingId || active).catch(() => undefined);
    toast.error(t("toast.screenRecordingEmpty"));
    return active;
  }
  const text = t("toast.recordingEndedByReload");
  toast.success(text, { duration: RELOAD_TOAST_MS });
  announce(text);
  return active;
}

/** The three steps of the salvage; each failure is logged and the next step still runs. */
export async function salvageOrphanedRecordings(cancelled: Cancelled, now: number = Date.now()): Promise<void> {
  let active: string | null = null;
  try {
    active = await finishOrphanedCapture();
  } catch (error) {
    log.error("Failed to salvage an orphaned screen recording", error);
  }
  if (cancelled()) return;
  let files: RecordingFileInfo[] | null = null;
  try {
    files = await finishDeferredWipe(cancelled, now, active);
  } catch (error) {
    log.error("Failed to complete the deferred recordings wipe", error);
  }
  if (cancelled()) return;
  try {
    await adoptOrphanedRecordings(cancelled, now, files);
  } catch (error) {
    log.error("Failed to reconcile recording files with the recovery index", error);
  }
}

/** Prunes the index, then lets the host sweep old files that no remaining entry names. */
export async function sweepStaleRecordingFiles(now: number = Date.now()): Promise<void> {
  const store = useUploadRecoveryStore.getState();
  await store.pruneStaleEntries(now);
  await sweepStaleRecordings(keptNativeRecordingIds(useUploadRecoveryStore.getState()));
}

/** The salvage, mounted once by the application root. */
export function SalvageOrphanedRecording(): null {
  useEffect(() => {
    if (!runsHousekeeping()) return undefined;
    let unmounted = false;
    void salvageOrphanedRecordings(() => unmounted);
    return () => {
      unmounted = true;
    };
  }, []);
  return null;
}
