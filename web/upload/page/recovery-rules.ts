// What the recovery page lists and does: the entries without an upload plan (captioner sessions
// aside), their kinds and ages, the probe of native files, and recovering or discarding one.
import { deleteRecovery, fixWebmDuration, getRecoveryBlob } from "../../app/services/recovery-cache.ts";
import { deleteRecordingFile, positiveDurationOrNull, probeRecording } from "../../app/services/recording-files.ts";
import type { PendingSession, UploadRecoveryStore } from "../../app/services/recovery-index.ts";
import { uploadAudioRecording, uploadFile, type OnProgress } from "../upload-helpers.ts";
import { createUploadPlan } from "../upload-step-machine.ts";

export type RecoveryRowKind = "native-recording" | "audio-recording" | "file";

/** 6,000 bytes taken as one second of a cached recording without a duration. */
export const BYTES_PER_SECOND_GUESS = 6_000;

export function recoveryRowKind(entry: PendingSession): RecoveryRowKind {
  if (entry.nativeRecordingId) return "native-recording";
  if (entry.type === "recording" && !entry.mimeType.startsWith("video/")) return "audio-recording";
  return "file";
}

export const listedRecoveryEntries = (entries: readonly PendingSession[]): PendingSession[] => entries.filter((entry) => entry.type !== "captioner-session" && !entry.upload);

export function filterByTitle(entries: readonly PendingSession[], query: string): PendingSession[] {
  const wanted = query.trim().toLowerCase();
  return wanted === "" ? [...entries] : entries.filter((entry) => entry.title.toLowerCase().includes(wanted));
}

/** "Just now", then whole minutes, hours or days ago. */
export function ageLabel(createdAt: number, now: number): string {
  const seconds = Math.max(0, Math.floor((now - createdAt) / 1_000));
  if (seconds < 60) return "Just now";
  if (seconds < 3_600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86_400) return `${Math.floor(seconds / 3_600)}h ago`;
  return `${Math.floor(seconds / 86_400)}d ago`;
}

type Store = Pick<UploadRecoveryStore, "pendingSessions" | "upsertPendingSession" | "removePendingSession" | "setUploadState">;

export interface RecoveryDependencies {
  store: () => Store;
  probe: typeof probeRecording;
  readBlob: typeof getRecoveryBlob;
  deleteCache: typeof deleteRecovery;
  deleteNativeFile: typeof deleteRecordingFile;
  uploadAudio: typeof uploadAudioRecording;
  uploadFile: typeof uploadFile;
  fixDuration: typeof fixWebmDuration;
  randomId: () => string;
  now: () => number;
}

export const defaultRecoveryDependencies = (store: () => Store): RecoveryDependencies => ({
  store,
  probe: probeRecording,
  readBlob: getRecoveryBlob,
  deleteCache: deleteRecovery,
  deleteNativeFile: deleteRecordingFile,
  uploadAudio: uploadAudioRecording,
  uploadFile,
  fixDuration: fixWebmDuration,
  randomId: () => globalThis.crypto.randomUUID(),
  now: () => Date.now(),
});

/**
 * Measures the native files whose size or length is not known yet, each at most once for the ids
 * in `probed` (which it fills); failures are left alone.
 */
export async function probeNativeEntries(deps: RecoveryDependencies, probed: Set<string> = new Set()): Promise<void> {
  const due = deps.store().pendingSessions.filter((entry) => entry.nativeRecordingId && !probed.has(entry.recoveryId) && (entry.blobSizeBytes === 0 || !(Number(entry.durationMs) > 0)));
  for (const entry of due) probed.add(entry.recoveryId);
  await Promise.all(
    due.map(async (entry) => {
      try {
        const probed = await deps.probe(entry.nativeRecordingId!);
        deps.store().upsertPendingSession(entry.recoveryId, {
          blobSizeBytes: probed.fileSizeBytes,
          durationMs: positiveDurationOrNull(probed.durationMs) ?? positiveDurationOrNull(entry.durationMs),
        });
      } catch {
        // Left for the next visit.
      }
    }),
  );
}

export type RecoverOutcome = "queued" | "uploaded" | "missing" | "signed-out";

/**
 * Recovers one entry: a native file gets an upload plan (the queue sends it); cached bytes are
 * uploaded here. A failure is thrown and the entry stays.
 */
export async function recoverEntry(entry: PendingSession, userId: string | null, deps: RecoveryDependencies, onProgress?: OnProgress): Promise<RecoverOutcome> {
  const kind = recoveryRowKind(entry);
  if (kind === "native-recording") {
    if (!userId) return "signed-out";
    deps.store().setUploadState(entry.recoveryId, createUploadPlan({ fileSizeBytes: entry.blobSizeBytes, now: deps.now(), ownerUserId: userId }));
    return "queued";
  }
  const blob = await deps.readBlob(entry.recoveryId);
  if (!blob) {
    deps.store().removePendingSession(entry.recoveryId);
    return "missing";
  }
  // One session id for every attempt, stored before the first, so a retry reuses its session.
  const localSessionId = entry.localSessionId ?? deps.randomId();
  if (!entry.localSessionId) deps.store().upsertPendingSession(entry.recoveryId, { localSessionId });
  // The cached slices may carry no type, or another: the entry's is the recorder's.
  const typed = entry.mimeType && blob.type !== entry.mimeType ? new Blob([blob], { type: entry.mimeType }) : blob;
  if (kind === "audio-recording") {
    const durationMs = positiveDurationOrNull(entry.durationMs) ?? Math.round(typed.size / (BYTES_PER_SECOND_GUESS / 1_000));
    const audioBlob = await deps.fixDuration(typed, durationMs);
    await deps.uploadAudio({ localSessionId, title: entry.title, audioBlob, durationMs, onProgress });
  } else {
    const durationMs = positiveDurationOrNull(entry.durationMs);
    const body = entry.mimeType.includes("webm") && durationMs !== null ? await deps.fixDuration(typed, durationMs) : typed;
    const file = new File([body], entry.filename, { type: entry.mimeType });
    await deps.uploadFile({ file, title: entry.title, filename: entry.filename, durationMs, localSessionId, onProgress });
  }
  await deps.deleteCache(entry.recoveryId).catch(() => undefined);
  deps.store().removePendingSession(entry.recoveryId);
  return "uploaded";
}

/** Deletes the native file if any and the cached bytes (errors ignored), then the entry. */
export async function discardEntry(entry: PendingSession, deps: RecoveryDependencies): Promise<void> {
  if (entry.nativeRecordingId) await deps.deleteNativeFile(entry.nativeRecordingId).catch(() => undefined);
  await deps.deleteCache(entry.recoveryId).catch(() => undefined);
  deps.store().removePendingSession(entry.recoveryId);
}
