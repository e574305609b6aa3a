// The recovery index: one entry for every recording or file that has not reached the service
// yet, each with an optional upload plan that says how far its resumable upload has come.
// Persisted under "vt-upload-recovery". Every change is written at once except a finished part
// (`appendUploadedPart`), which goes through a 2,000 ms delayed write: losing it to a crash only
// means sending that part again, while losing a new entry would lose a recording.
import { z } from "zod";
import { create } from "zustand";
import { createLogger } from "../core/logger.ts";
import { hasDesktopHost } from "../desktop/index.ts";
import { listRecordingFiles } from "./recording-files.ts";
import { hasRecoveryData } from "./recovery-cache.ts";
import { readLocal, removeLocal, writeLocal } from "./safe-storage.ts";

const log = createLogger("UploadRecovery");

export const RECOVERY_INDEX_KEY = "vt-upload-recovery";
export const RECOVERY_WRITE_DELAY_MS = 2_000;
export const STALE_ENTRY_AGE_MS = 604_800_000;
export const FAILED_REVIVE_AFTER_MS = 300_000;

const errorKind = z.enum(["network", "auth", "terminal"]);
const count = z.number().int().nonnegative();

export const completedPartSchema = z.object({ partNumber: z.number().int().positive(), eTag: z.string().min(1) });

export const uploadPlanSchema = z
  .object({
    phase: z.enum(["pending-create", "transferring", "waiting", "completing", "failed"]),
    sessionId: z.string().min(1).optional(),
    uploadId: z.string().min(1).optional(),
    ownerUserId: z.string().min(1),
    partSize: z.number().int().positive(),
    totalParts: z.number().int().positive(),
    completedParts: z.array(completedPartSchema),
    lastErrorKind: errorKind.optional(),
    consecutiveFailures: count.optional(),
    absenceSeenAt: count.optional(),
    completionFailures: count.optional(),
    completionRefreshedAt: count.optional(),
    notifiedErrorKind: errorKind.optional(),
    /** The file size the parts are read at; a file of another size is uploaded afresh. */
    fileSizeBytes: count.optional(),
    updatedAt: count,
  })
  .superRefine((plan, context) => {
    const issue = (message: string) => context.addIssue({ code: "custom", message });
    if ((plan.phase === "transferring" || plan.phase === "completing") && !plan.uploadId) issue(`phase "${plan.phase}" requires a server upload target`);
    if (plan.uploadId && !plan.sessionId) issue("an upload target requires its session");
    if (plan.phase === "pending-create" && plan.uploadId) issue('phase "pending-create" cannot carry an upload target');
    if (plan.phase === "failed" && !plan.lastErrorKind) issue('phase "failed" requires lastErrorKind');
    const numbers = plan.completedParts.map((part) => part.partNumber);
    if (new Set(numbers).size !== numbers.length) issue("completedParts must be unique by partNumber");
    if (numbers.length > plan.totalParts || numbers.some((number) => number > plan.totalParts)) issue("completedParts must fit within totalParts");
  });

export const pendingSessionSchema = z.object({
  recoveryId: z.string().min(1),
  type: z.enum(["recording", "file-upload", "captioner-session"]),
  title: z.string(),
  filename: z.string(),
  mimeType: z.string(),
  durationMs: z.number().nullable(),
  blobSizeBytes: z.number().nonnegative(),
  createdAt: z.number(),
  localSessionId: z.string().optional(),
  nativeRecordingId: z.string().optional(),
  upload: uploadPlanSchema.optional(),
});

export type CompletedPart = z.infer<typeof completedPartSchema>;
export type UploadPlan = z.infer<typeof uploadPlanSchema>;
export type UploadErrorKind = z.infer<typeof errorKind>;
export type PendingSession = z.infer<typeof pendingSessionSchema>;

interface RecoveryState {
  pendingSessions: PendingSession[];
  /** Ids of entries whose stored plan was invalid and was dropped at load (memory only). */
  strippedUploadRecoveryIds: ReadonlySet<string>;
}

export interface UploadRecoveryStore extends RecoveryState {
  addPendingSession(entry: PendingSession): void;
  /** Creates a valid entry, or merges the fields into the existing one; an invalid result is refused. */
  upsertPendingSession(recoveryId: string, fields: Partial<PendingSession>): void;
  removePendingSession(recoveryId: string): void;
  setUploadState(recoveryId: string, plan: UploadPlan | undefined): void;
  /** Records a finished part; reaches storage through the delayed write. */
  appendUploadedPart(recoveryId: string, part: CompletedPart, now?: number): void;
  reviveRetryableFailedEntries(userId: string, now?: number): string[];
  /** Drops plan-less entries a week old whose bytes are gone; answers the dropped ids. */
  pruneStaleEntries(now?: number): Promise<string[]>;
  /** Writes the delayed write out at once. */
  flush(): void;
  /** Empties the index (the wipe, when recordings are not kept). */
  reset(): void;
}

// ---- the storage writer: the latest value of one key, written after a delay or on flush ----

let pending: { key: string; value: string } | null = null;
let writeTimer: ReturnType<typeof setTimeout> | null = null;

function writeOut(): void {
  if (writeTimer !== null) clearTimeout(writeTimer);
  writeTimer = null;
  const next = pending;
  pending = null;
  if (next && !writeLocal(next.key, next.value)) log.error("Failed to persist upload recovery state");
}

function stage(state: RecoveryState): void {
  pending = { key: RECOVERY_INDEX_KEY, value: JSON.stringify({ state: { pendingSessions: state.pendingSessions }, version: 1 }) };
}

function writeLater(state: RecoveryState): void {
  stage(state);
  // One timer from the first unwritten change; later changes ride along with it.
  if (writeTimer === null) writeTimer = setTimeout(writeOut, RECOVERY_WRITE_DELAY_MS);
}

function writeAtOnce(state: RecoveryState): void {
  stage(state);
  writeOut();
}

/** Removes the stored index, dropping an unwritten value first. */
export function removeStoredRecoveryIndex(): void {
  if (pending?.key === RECOVERY_INDEX_KEY) pending = null;
  if (writeTimer !== null) clearTimeout(writeTimer);
  writeTimer = null;
  removeLocal(RECOVERY_INDEX_KEY);
}

// ---- loading ----

export function loadRecoveryIndex(text: string | null): RecoveryState {
  const stripped = new Set<string>();
  const pendingSessions: PendingSession[] = [];
  let list: unknown;
  try {
    list = (JSON.parse(text ?? "null") as { state?: { pendingSessions?: unknown } } | null)?.state?.pendingSessions;
  } catch {
    list = undefined;
  }
  for (const item of Array.isArray(list) ? list : []) {
    const parsed = pendingSessionSchema.safeParse(item);
    if (parsed.success) {
      pendingSessions.push(parsed.data);
      continue;
    }
    if (item === null || typeof item !== "object" || !("upload" in item)) continue;
    // An entry whose plan alone is broken stays recoverable without it.
    const { upload: _dropped, ...rest } = item as Record<string, unknown>;
    void _dropped;
    const withoutPlan = pendingSessionSchema.safeParse(rest);
    if (withoutPlan.success) {
      pendingSessions.push(withoutPlan.data);
      stripped.add(withoutPlan.data.recoveryId);
    }
  }
  return { pendingSessions, strippedUploadRecoveryIds: stripped };
}

/** The ids a sweep of native recordings must keep, in list order. */
export function keptNativeRecordingIds(state: { pendingSessions: readonly PendingSession[] }): string[] {
  return state.pendingSessions.flatMap((entry) => (entry.nativeRecordingId ? [entry.nativeRecordingId] : []));
}

/** Whether the entry's bytes are still somewhere: its native file or its cached data. */
async function bytesRemain(entry: PendingSession, nativeIds: () => Promise<Set<string>>): Promise<boolean> {
  try {
    // Outside the desktop host a native file cannot be looked at, so it is not known to be gone.
    if (entry.nativeRecordingId) return !hasDesktopHost() || (await nativeIds()).has(entry.nativeRecordingId);
    return await hasRecoveryData(entry.recoveryId);
  } catch (error) {
    // Nothing is dropped on a guess.
    log.warn(`Could not check the recorded data of ${entry.recoveryId}; keeping it`, error);
    return true;
  }
}

export const useUploadRecoveryStore = create<UploadRecoveryStore>()((set, get) => {
  const update = (recoveryId: string, change: (entry: PendingSession) => PendingSession) =>
    set((state) => ({ pendingSessions: state.pendingSessions.map((entry) => (entry.recoveryId === recoveryId ? change(entry) : entry)) }));

  return {
    ...loadRecoveryIndex(readLocal(RECOVERY_INDEX_KEY)),

    addPendingSession: (entry) => {
      set((state) => ({ pendingSessions: [...state.pendingSessions, entry] }));
      writeAtOnce(get());
    },

    upsertPendingSession: (recoveryId, fields) => {
      const existing = get().pendingSessions.find((entry) => entry.recoveryId === recoveryId);
      const candidate = pendingSessionSchema.safeParse({ ...existing, ...fields, recoveryId });
      if (!candidate.success) {
        log.error(`Refused an unparseable recovery entry for ${recoveryId}`, candidate.error.issues);
        return;
      }
      if (existing) update(recoveryId, () => candidate.data);
      else set((state) => ({ pendingSessions: [...state.pendingSessions, candidate.data] }));
      writeAtOnce(get());
    },

    removePendingSession: (recoveryId) => {
      set((state) => ({ pendingSessions: state.pendingSessions.filter((entry) => entry.recoveryId !== recoveryId) }));
      writeAtOnce(get());
    },

    setUploadState: (recoveryId, plan) => {
      update(recoveryId, (entry) => {
        if (!plan) {
          const { upload: _dropped, ...rest } = entry;
          void _dropped;
          return rest;
        }
        // Parts stored under another upload target cannot complete this one.
        const newTarget = plan.uploadId !== undefined && plan.uploadId !== entry.upload?.uploadId;
        return { ...entry, upload: newTarget ? { ...plan, completedParts: [] } : plan };
      });
      writeAtOnce(get());
    },

    appendUploadedPart: (recoveryId, part, now = Date.now()) => {
      const entry = get().pendingSessions.find((item) => item.recoveryId === recoveryId);
      if (!entry?.upload) return;
      const plan = entry.upload;
      const completedParts = [...plan.completedParts.filter((item) => item.partNumber !== part.partNumber), part];
      update(recoveryId, (item) => ({ ...item, upload: { ...plan, completedParts, consecutiveFailures: 0, updatedAt: now } }));
      writeLater(get());
    },

    reviveRetryableFailedEntries: (userId, now = Date.now()) => {
      const revived = get()
        .pendingSessions.filter((entry) => {
          const plan = entry.upload;
          if (!plan || plan.ownerUserId !== userId || plan.phase !== "failed") return false;
          if (plan.lastErrorKind !== "network" && plan.lastErrorKind !== "auth") return false;
          const age = now - plan.updatedAt;
          return !(age >= 0 && age < FAILED_REVIVE_AFTER_MS);
        })
        .map((entry) => entry.recoveryId);
      if (revived.length === 0) return [];
      for (const recoveryId of revived) {
        update(recoveryId, (entry) => {
          const { lastErrorKind: _kind, ...plan } = entry.upload!;
          void _kind;
          return { ...entry, upload: { ...plan, phase: "waiting", consecutiveFailures: 0, updatedAt: now } };
        });
      }
      writeAtOnce(get());
      return revived;
    },

    pruneStaleEntries: async (now = Date.now()) => {
      const { pendingSessions, strippedUploadRecoveryIds } = get();
      const aged = pendingSessions.filter((entry) => !entry.upload && !strippedUploadRecoveryIds.has(entry.recoveryId) && now - entry.createdAt >= STALE_ENTRY_AGE_MS);
      if (aged.length === 0) return [];
      let listing: Promise<Set<string>> | null = null;
      const nativeIds = () => (listing ??= listRecordingFiles().then((files) => new Set(files.map((file) => file.recordingId))));
      const gone: string[] = [];
      for (const entry of aged) if (!(await bytesRemain(entry, nativeIds))) gone.push(entry.recoveryId);
      if (gone.length === 0) return [];
      log.info(`Pruned week-old recovery entries whose data is gone: ${gone.join(", ")}`);
      set((state) => ({ pendingSessions: state.pendingSessions.filter((entry) => !gone.includes(entry.recoveryId)) }));
      writeAtOnce(get());
      return gone;
    },

    flush: () => {
      stage(get());
      writeOut();
    },

    reset: () => {
      set({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
      writeAtOnce(get());
    },
  };
});

/**
 * Takes over what another tab wrote, so this tab's next write does not undo it. Where both hold an
 * entry, the plan changed last wins: the running tab's unwritten parts are not lost to a stale copy.
 */
export function adoptStoredRecoveryIndex(text: string | null): void {
  const stored = loadRecoveryIndex(text);
  const ours = new Map(useUploadRecoveryStore.getState().pendingSessions.map((entry) => [entry.recoveryId, entry]));
  const pendingSessions = stored.pendingSessions.map((entry) => {
    const mine = ours.get(entry.recoveryId);
    return mine?.upload && (!entry.upload || mine.upload.updatedAt > entry.upload.updatedAt) ? { ...entry, upload: mine.upload } : entry;
  });
  useUploadRecoveryStore.setState({ pendingSessions, strippedUploadRecoveryIds: stored.strippedUploadRecoveryIds });
  if (pending?.key === RECOVERY_INDEX_KEY) stage(useUploadRecoveryStore.getState());
}

if (typeof window !== "undefined") {
  window.addEventListener("pagehide", () => writeOut());
  window.addEventListener("storage", (event) => {
    if (event.key === RECOVERY_INDEX_KEY && event.storageArea === localStorage) adoptStoredRecoveryIndex(event.newValue);
  });
}

/** The entries whose upload plan belongs to the user; none without a user. */
export function queuedUploadsForUser(entries: readonly PendingSession[], userId: string | null | undefined): PendingSession[] {
  if (!userId) return [];
  return entries.filter((entry) => entry.upload?.ownerUserId === userId);
}
