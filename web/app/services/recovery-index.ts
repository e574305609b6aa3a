// The recovery index of unfinished recordings and uploads, as far as sign-in and the wipe need
// it: the entries with their upload plan's owner and native recording id, persisted under
// "vt-upload-recovery" through a delayed write. The recording and upload screens extend it.
import { z } from "zod";
import { create } from "zustand";
import { readLocal, writeLocal } from "./safe-storage.ts";

export const RECOVERY_INDEX_KEY = "vt-upload-recovery";
export const RECOVERY_WRITE_DELAY_MS = 500;

const uploadPlanSchema = z.looseObject({ ownerUserId: z.string() });
const pendingSessionSchema = z.looseObject({
  recoveryId: z.string().min(1),
  type: z.enum(["recording", "file-upload", "captioner-session"]),
  nativeRecordingId: z.string().optional(),
  upload: uploadPlanSchema.optional(),
});

export type UploadPlan = z.infer<typeof uploadPlanSchema>;
export type PendingSession = z.infer<typeof pendingSessionSchema>;

export interface UploadRecoveryStore {
  pendingSessions: PendingSession[];
  /** Ids of entries whose stored plan was unusable and was dropped at load (memory only). */
  strippedUploadRecoveryIds: ReadonlySet<string>;
  addPendingSession(entry: PendingSession): void;
  removePendingSession(recoveryId: string): void;
  /** Writes the delayed write out at once. */
  flush(): void;
  /** Empties the index (the wipe, when recordings are not kept). */
  reset(): void;
}

function loadStored(): { pendingSessions: PendingSession[]; stripped: Set<string> } {
  const stripped = new Set<string>();
  const pendingSessions: PendingSession[] = [];
  try {
    const text = readLocal(RECOVERY_INDEX_KEY);
    const stored: unknown = text === null ? null : JSON.parse(text);
    const list = (stored as { state?: { pendingSessions?: unknown } } | null)?.state?.pendingSessions;
    for (const item of Array.isArray(list) ? list : []) {
      const parsed = pendingSessionSchema.safeParse(item);
      if (parsed.success) {
        pendingSessions.push(parsed.data);
        continue;
      }
      // An entry whose plan alone is broken stays recoverable without it.
      const { upload: _dropped, ...rest } = (item ?? {}) as Record<string, unknown>;
      void _dropped;
      const withoutPlan = pendingSessionSchema.safeParse(rest);
      if (withoutPlan.success) {
        pendingSessions.push(withoutPlan.data);
        stripped.add(withoutPlan.data.recoveryId);
      }
    }
  } catch {
    // An unreadable index starts empty.
  }
  return { pendingSessions, stripped };
}

let writeTimer: ReturnType<typeof setTimeout> | null = null;

function writeNow(): void {
  if (writeTimer !== null) clearTimeout(writeTimer);
  writeTimer = null;
  const { pendingSessions } = useUploadRecoveryStore.getState();
  writeLocal(RECOVERY_INDEX_KEY, JSON.stringify({ state: { pendingSessions }, version: 1 }));
}

function scheduleWrite(): void {
  if (writeTimer !== null) clearTimeout(writeTimer);
  writeTimer = setTimeout(writeNow, RECOVERY_WRITE_DELAY_MS);
}

const initial = loadStored();

export const useUploadRecoveryStore = create<UploadRecoveryStore>()((set) => ({
  pendingSessions: initial.pendingSessions,
  strippedUploadRecoveryIds: initial.stripped,
  addPendingSession: (entry) => {
    set((state) => ({ pendingSessions: [...state.pendingSessions, entry] }));
    scheduleWrite();
  },
  removePendingSession: (recoveryId) => {
    set((state) => ({ pendingSessions: state.pendingSessions.filter((entry) => entry.recoveryId !== recoveryId) }));
    writeNow();
  },
  flush: writeNow,
  reset: () => {
    set({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
    scheduleWrite();
  },
}));

if (typeof window !== "undefined") window.addEventListener("pagehide", () => writeNow());

/** The entries whose upload plan belongs to the user; none without a user. */
export function queuedUploadsForUser(entries: readonly PendingSession[], userId: string | null | undefined): PendingSession[] {
  if (!userId) return [];
  return entries.filter((entry) => entry.upload?.ownerUserId === userId);
}
