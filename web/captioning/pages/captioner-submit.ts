// Sending a captioner's recording: cached first (so a failed upload can be retried, also from the
// note-taker dashboard), then uploaded as the session's instant recording. A cache that refuses
// the blob does not stop the upload: the page keeps the blob in memory instead.
import { createLogger } from "../../app/core/logger.ts";
import { deleteRecovery, getRecoveryBlob, putRecoveryBlob } from "../../app/services/recovery-cache.ts";
import { useUploadRecoveryStore, type PendingSession } from "../../app/services/recovery-index.ts";
import { uploadCaptionerRecording, type OnProgress } from "../../upload/index.ts";
import type { CaptionerRecording } from "./use-captioner-recorder.ts";

const log = createLogger("CaptionerSubmit");

export const captionerRecoveryId = (sessionId: string): string => `captioner-${sessionId}`;

export interface SubmitDependencies {
  putBlob: (recoveryId: string, blob: Blob) => Promise<void>;
  getBlob: (recoveryId: string) => Promise<Blob | null>;
  deleteBlob: (recoveryId: string) => Promise<void>;
  addEntry: (entry: PendingSession) => void;
  findEntry: (recoveryId: string) => PendingSession | undefined;
  removeEntry: (recoveryId: string) => void;
  upload: (request: { localSessionId: string; title: string; audioBlob: Blob; durationMs: number | null; onProgress?: OnProgress }) => Promise<string>;
  now: () => number;
}

export const defaultSubmitDependencies: SubmitDependencies = {
  putBlob: putRecoveryBlob,
  getBlob: getRecoveryBlob,
  deleteBlob: deleteRecovery,
  addEntry: (entry) => {
    const store = useUploadRecoveryStore.getState();
    store.addPendingSession(entry);
    // A page that closes right after a failure must still find the entry.
    store.flush();
  },
  findEntry: (recoveryId) => useUploadRecoveryStore.getState().pendingSessions.find((entry) => entry.recoveryId === recoveryId),
  removeEntry: (recoveryId) => useUploadRecoveryStore.getState().removePendingSession(recoveryId),
  upload: uploadCaptionerRecording,
  now: () => Date.now(),
};

/** Where a submission stands after its upload failed. */
export interface HeldRecording {
  recoveryId: string;
  title: string;
  recording: CaptionerRecording;
  /** Whether the recovery cache holds the blob (else only this page does). */
  cached: boolean;
}

async function finish(deps: SubmitDependencies, recoveryId: string): Promise<void> {
  await deps.deleteBlob(recoveryId).catch((error: unknown) => log.warn("Could not delete the cached recording", error));
  deps.removeEntry(recoveryId);
}

/**
 * Caches and uploads one recording. On an upload failure it throws a `SubmitError` carrying what
 * is held, so the page can offer the retry and the download.
 */
export async function submitRecording(deps: SubmitDependencies, sessionId: string, title: string, recording: CaptionerRecording, onProgress?: OnProgress): Promise<void> {
  const recoveryId = captionerRecoveryId(sessionId);
  let cached = true;
  try {
    await deps.putBlob(recoveryId, recording.audioBlob);
  } catch (error) {
    cached = false;
    log.warn("Could not cache the captioner recording; it is kept in memory", error);
  }
  if (cached) {
    deps.addEntry({
      recoveryId,
      type: "captioner-session",
      title,
      filename: "captioner-session.webm",
      mimeType: recording.mimeType,
      durationMs: recording.durationMs,
      blobSizeBytes: recording.audioBlob.size,
      createdAt: deps.now(),
      localSessionId: sessionId,
    });
  }
  try {
    await deps.upload({ localSessionId: sessionId, title, audioBlob: recording.audioBlob, durationMs: recording.durationMs, onProgress });
  } catch (error) {
    throw new SubmitError(error, { recoveryId, title, recording, cached });
  }
  if (cached) await finish(deps, recoveryId);
}

/** The retry of a failed submission: the blob this page holds, else the cached one. */
export async function retryRecording(deps: SubmitDependencies, sessionId: string, held: HeldRecording | null, onProgress?: OnProgress): Promise<void> {
  const recoveryId = captionerRecoveryId(sessionId);
  const entry = deps.findEntry(recoveryId);
  const audioBlob = held?.recording.audioBlob ?? (await deps.getBlob(recoveryId));
  if (!audioBlob) throw new Error("Recovery blob not found in IndexedDB");
  await deps.upload({
    localSessionId: sessionId,
    title: entry?.title ?? held?.title ?? "",
    audioBlob,
    durationMs: entry?.durationMs ?? held?.recording.durationMs ?? 0,
    onProgress,
  });
  await finish(deps, recoveryId);
}

export class SubmitError extends Error {
  constructor(
    override readonly cause: unknown,
    readonly held: HeldRecording,
  ) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = "SubmitError";
  }
}
