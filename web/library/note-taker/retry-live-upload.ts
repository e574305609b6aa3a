// The dashboard's retry of a live-caption recording that is still waiting on this device.
import { deleteRecovery, getRecoveryBlob } from "../../app/services/recovery-cache.ts";
import { useUploadRecoveryStore, type PendingSession } from "../../app/services/recovery-index.ts";
import { uploadRecordedSession } from "../../upload/index.ts";

export interface RetryDependencies {
  findEntry: (recoveryId: string) => PendingSession | undefined;
  getBlob: (recoveryId: string) => Promise<Blob | null>;
  deleteBlob: (recoveryId: string) => Promise<void>;
  removeEntry: (recoveryId: string) => void;
  upload: (request: { localSessionId: string; title: string; audioBlob: Blob; durationMs: number | null }) => Promise<string>;
}

export const defaultRetryDependencies: RetryDependencies = {
  findEntry: (recoveryId) => useUploadRecoveryStore.getState().pendingSessions.find((entry) => entry.recoveryId === recoveryId),
  getBlob: getRecoveryBlob,
  deleteBlob: deleteRecovery,
  removeEntry: (recoveryId) => useUploadRecoveryStore.getState().removePendingSession(recoveryId),
  upload: uploadRecordedSession,
};

export type RetryOutcome = "none" | "missing" | "uploaded";

/**
 * "none" without an entry; "missing" when its audio is gone (the entry is dropped); "uploaded"
 * once sent and cleared. An upload failure is thrown and leaves the entry and its audio.
 */
export async function retryLiveUpload(deps: RetryDependencies, sessionId: string): Promise<RetryOutcome> {
  const recoveryId = `captioner-${sessionId}`;
  const entry = deps.findEntry(recoveryId);
  if (!entry) return "none";
  const audioBlob = await deps.getBlob(recoveryId);
  if (!audioBlob) {
    deps.removeEntry(recoveryId);
    return "missing";
  }
  await deps.upload({ localSessionId: entry.localSessionId ?? sessionId, title: entry.title, audioBlob, durationMs: entry.durationMs ?? 0 });
  await deps.deleteBlob(recoveryId).catch(() => undefined);
  deps.removeEntry(recoveryId);
  return "uploaded";
}
