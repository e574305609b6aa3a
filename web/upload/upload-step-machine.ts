// One attempt at uploading one queued native recording from disk: probe the file, create what
// the service still lacks, send the missing parts, complete, recover from expired part URLs and
// lost answers, and delete the file only once the service has the whole upload and the file has
// not changed. Every step is written into the entry's plan, so the next attempt (in this run or
// after a restart) goes on from there. The machine reaches the host, the service and the stores
// only through its dependencies, one set per queue pass.
import { ApiError } from "../app/api/index.ts";
import type { UploadStatusAnswer } from "../app/records/uploads.ts";
import { isRecordingSettlingError, positiveDurationOrNull, recordingExtension, type ProbeRecordingOutcome } from "../app/services/recording-files.ts";
import type { CompletedPart, PendingSession, UploadErrorKind, UploadPlan } from "../app/services/recovery-index.ts";
import { partCountFor, partSizeFor } from "./multipart-uploader.ts";
import {
  classifyUploadError,
  isServerError,
  PartUploadError,
  UploadAbortedError,
  UploadCompletionAbandonedError,
  UploadTargetAbsenceSuspectedError,
} from "./upload-errors.ts";
import { isCompletionDue, isUploadAccepted, type NativePartsRequest } from "./upload-helpers.ts";

/** Files up to this size are re-probed for a duration, and dropped as empty without one. */
export const SMALL_RECORDING_BYTES = 1_048_576;
/** Retryable failures in a row (while online) after which the upload is "failed". */
export const FAILURE_LIMIT = 10;
/** Refused completions after which the part credentials are re-minted. */
export const COMPLETION_REMINT_AFTER = 5;
/** Refused completions after which the upload is parked as "failed". */
export const COMPLETION_ABANDON_AFTER = 10;

export type UploadOutcome =
  | { kind: "uploaded"; uploadId: string; sessionId: string }
  | { kind: "discarded-empty" }
  | { kind: "missing" }
  | { kind: "kept-unreadable" }
  | { kind: "failed"; errorKind: UploadErrorKind }
  | { kind: "waiting"; errorKind: UploadErrorKind }
  | { kind: "skipped" }
  | { kind: "aborted" };

export interface NativeUploadDependencies {
  probeRecording(recordingId: string, options: { skipDuration: boolean }): Promise<ProbeRecordingOutcome>;
  isRecordingNotFound(error: unknown): boolean;
  readRecordingChunk(recordingId: string, offset: number, length: number): Promise<ArrayBuffer | Blob | ArrayBufferView>;
  deleteRecordingFile(recordingId: string): Promise<void>;
  createRecordingSession(request: { title: string; localSessionId?: string }): Promise<string>;
  createRecordingUpload(request: { sessionId: string; durationMs: number | null }): Promise<string>;
  uploadNativeRecordingParts(request: NativePartsRequest): Promise<void>;
  refreshMultipartUpload(uploadId: string, fileExtension: string): Promise<unknown>;
  getUploadStatus(uploadId: string): Promise<UploadStatusAnswer>;
  persistUpload(recoveryId: string, plan: UploadPlan): void;
  appendUploadedPart(recoveryId: string, part: CompletedPart, now: number): void;
  removeEntry(recoveryId: string): void;
  discardStagedBookmarks(recoveryId: string): void;
  persistBookmarks(uploadId: string, recoveryId: string): Promise<void>;
  onProgress(recoveryId: string, completedParts: number, totalParts: number): void;
  onPartsReset(recoveryId: string): void;
  logWarning(message: string, detail?: unknown): void;
  isOnline(): boolean;
  now(): number;
  signal: AbortSignal;
}

/** The plan a finished native recording starts its background upload with. */
export function createUploadPlan({ fileSizeBytes, now, ownerUserId }: { fileSizeBytes: number; now: number; ownerUserId: string }): UploadPlan {
  const partSize = partSizeFor(fileSizeBytes);
  return { phase: "pending-create", ownerUserId, partSize, totalParts: partCountFor(fileSizeBytes, partSize), completedParts: [], fileSizeBytes, updatedAt: now };
}

interface ProbedFile {
  sizeBytes: number;
  durationMs: number;
}

type PlanField = keyof UploadPlan;
const COMPLETION_FIELDS: PlanField[] = ["absenceSeenAt", "completionFailures", "completionRefreshedAt"];

/** One attempt for the entry; answers how it ended (the plan says where the next one goes on). */
export async function runQueuedNativeUpload(entry: PendingSession, dependencies: NativeUploadDependencies): Promise<UploadOutcome> {
  const deps = dependencies;
  if (!entry.upload || !entry.nativeRecordingId) return { kind: "skipped" };
  const { recoveryId } = entry;
  const recordingId = entry.nativeRecordingId;
  const extension = recordingExtension(entry.filename);
  let plan: UploadPlan = { ...entry.upload };
  const onlineAtStart = deps.isOnline();

  /** Merges the fields into the live plan (dropping the `cleared` ones) and writes it at once. */
  const persist = (fields: Partial<UploadPlan>, ...cleared: PlanField[]) => {
    const next: UploadPlan = { ...plan, ...fields, updatedAt: deps.now() };
    for (const field of cleared) delete next[field];
    plan = next;
    deps.persistUpload(recoveryId, plan);
  };
  const checkAbort = () => {
    if (deps.signal.aborted) throw new UploadAbortedError();
  };
  const resetProgress = () => deps.onPartsReset(recoveryId);

  const recordRetryableFailure = (kind: UploadErrorKind): UploadOutcome => {
    // Failures while offline say nothing about the service.
    const failures = (plan.consecutiveFailures ?? 0) + (onlineAtStart && deps.isOnline() ? 1 : 0);
    if (failures >= FAILURE_LIMIT) {
      persist({ phase: "failed", lastErrorKind: kind, consecutiveFailures: failures });
      return { kind: "failed", errorKind: kind };
    }
    persist({ phase: "waiting", lastErrorKind: kind, consecutiveFailures: failures });
    return { kind: "waiting", errorKind: kind };
  };
  const aborted = (): UploadOutcome => {
    persist({ phase: "waiting" }, "lastErrorKind");
    return { kind: "aborted" };
  };

  const storeBookmarks = async (uploadId: string) => {
    try {
      await deps.persistBookmarks(uploadId, recoveryId);
    } catch (error) {
      deps.logWarning("Recording uploaded but bookmarks could not be persisted", error);
    }
  };

  // ---- the file is gone: done if the service has it all, else missing ----

  const vanished = async (): Promise<UploadOutcome> => {
    const { sessionId, uploadId } = plan;
    if (sessionId && uploadId && isCompletionDue(plan)) {
      let status: UploadStatusAnswer | null = null;
      try {
        status = await deps.getUploadStatus(uploadId);
      } catch (error) {
        if (error instanceof UploadAbortedError) return aborted();
        if (!(error instanceof ApiError && error.status === 404)) {
          // The service may well have it: nothing is given up on a failed check.
          deps.logWarning("Missing-file completion check failed", error);
          return recordRetryableFailure(classifyUploadError(error));
        }
      }
      if (status && !isUploadAccepted(status) && plan.completedParts.length >= plan.totalParts) {
        // Every part is stored: the completion needs no bytes from the file.
        try {
          await deps.uploadNativeRecordingParts({
            upload: { uploadId },
            fileSizeBytes: plan.fileSizeBytes ?? plan.partSize * plan.totalParts,
            readRange: () => Promise.reject(new Error("The recording file is gone")),
            completedParts: plan.completedParts,
            signal: deps.signal,
          });
          status = { status: "upload-complete", abstract: null, ostraneProjectStatus: null };
        } catch (error) {
          if (error instanceof UploadAbortedError) return aborted();
          if (!(error instanceof ApiError && error.status === 404)) {
            deps.logWarning("Missing-file completion check failed", error);
            return recordRetryableFailure(classifyUploadError(error));
          }
        }
      }
      if (status && isUploadAccepted(status)) {
        await storeBookmarks(uploadId);
        deps.removeEntry(recoveryId);
        return { kind: "uploaded", uploadId, sessionId };
      }
    }
    deps.discardStagedBookmarks(recoveryId);
    deps.removeEntry(recoveryId);
    return { kind: "missing" };
  };

  // ---- probe ----

  const probe = async (): Promise<ProbedFile | UploadOutcome> => {
    const knownDuration = positiveDurationOrNull(entry.durationMs);
    let probed: ProbeRecordingOutcome;
    try {
      probed = await deps.probeRecording(recordingId, { skipDuration: knownDuration !== null });
      if (knownDuration !== null && !((probed.durationMs ?? 0) > 0) && probed.fileSizeBytes <= SMALL_RECORDING_BYTES) {
        probed = await deps.probeRecording(recordingId, { skipDuration: false });
      }
    } catch (error) {
      if (error instanceof UploadAbortedError) return aborted();
      if (isRecordingSettlingError(error)) {
        persist({ phase: "waiting", lastErrorKind: "network" });
        return { kind: "waiting", errorKind: "network" };
      }
      if (deps.isRecordingNotFound(error)) return vanished();
      deps.logWarning("Queued upload could not probe its recording", error);
      return recordRetryableFailure(classifyUploadError(error));
    }
    const probedDuration = probed.durationMs ?? 0;
    const sizeBytes = probed.fileSizeBytes;
    const durationMs = probedDuration > 0 ? probedDuration : sizeBytes <= SMALL_RECORDING_BYTES ? 0 : (knownDuration ?? 0);
    if (sizeBytes > 0 && durationMs > 0) return { sizeBytes, durationMs };
    if (sizeBytes <= SMALL_RECORDING_BYTES) {
      try {
        await deps.deleteRecordingFile(recordingId);
      } catch (error) {
        if (error instanceof UploadAbortedError) return aborted();
        deps.logWarning("Discarding an empty recording file failed", error);
      }
      deps.discardStagedBookmarks(recoveryId);
      deps.removeEntry(recoveryId);
      return { kind: "discarded-empty" };
    }
    deps.logWarning("Queued recording has no readable duration; keeping the file", { recordingId, fileSizeBytes: sizeBytes });
    persist({ phase: "failed", lastErrorKind: "terminal" });
    return { kind: "kept-unreadable" };
  };

  // ---- completion reconciled with the service ----

  const countRefusedCompletion = async (uploadId: string) => {
    const failures = (plan.completionFailures ?? 0) + 1;
    persist({ completionFailures: failures });
    if (plan.completionRefreshedAt !== undefined) {
      if (failures < COMPLETION_ABANDON_AFTER) return;
      deps.logWarning("Completion refused repeatedly on a refreshed target; parking the upload", { uploadId, completionFailures: failures });
      throw new UploadCompletionAbandonedError(uploadId);
    }
    if (failures < COMPLETION_REMINT_AFTER) return;
    try {
      await deps.refreshMultipartUpload(uploadId, extension);
    } catch (error) {
      if (error instanceof UploadAbortedError) throw error;
      deps.logWarning("Re-minting the multipart upload behind a refused completion failed", error);
      return;
    }
    persist({ completedParts: [], completionRefreshedAt: deps.now() }, "absenceSeenAt");
    resetProgress();
    deps.logWarning("Completion refused repeatedly; re-minted the multipart upload", { uploadId, completionFailures: failures });
  };

  /** Returns when the service has the upload; otherwise records what it learnt and throws. */
  const reconcileCompletion = async (error: unknown) => {
    const { uploadId } = plan;
    let absent = false;
    let status: UploadStatusAnswer | null = null;
    if (uploadId) {
      try {
        status = await deps.getUploadStatus(uploadId);
      } catch (statusError) {
        if (!(statusError instanceof ApiError && statusError.status === 404)) {
          if (plan.absenceSeenAt !== undefined) persist({}, "absenceSeenAt");
          throw statusError;
        }
        absent = true;
      }
    }
    if (!absent && plan.absenceSeenAt !== undefined) persist({}, "absenceSeenAt");
    if (status && isUploadAccepted(status)) {
      deps.logWarning("Completion state reconciled from the server after a lost response", { uploadId, status: status.status });
      return;
    }
    if (absent && plan.absenceSeenAt === undefined) {
      persist({ absenceSeenAt: deps.now() });
      deps.logWarning("Upload target answered 404 once; waiting for a second pass", { uploadId });
      throw new UploadTargetAbsenceSuspectedError(uploadId!);
    }
    if (absent || classifyUploadError(error) === "terminal") {
      persist({ completedParts: [], phase: "pending-create", consecutiveFailures: 0 }, "uploadId", ...COMPLETION_FIELDS);
      resetProgress();
      throw error;
    }
    if (uploadId && isServerError(error)) await countRefusedCompletion(uploadId);
    throw error;
  };

  // ---- transfer ----

  const finish = async (file: ProbedFile): Promise<UploadOutcome> => {
    const uploadId = plan.uploadId!;
    const sessionId = plan.sessionId!;
    await storeBookmarks(uploadId);
    let onDisk: number | null = null;
    try {
      onDisk = (await deps.probeRecording(recordingId, { skipDuration: true })).fileSizeBytes;
    } catch (error) {
      deps.logWarning("Could not re-check the uploaded recording before deleting it", error);
    }
    if (onDisk !== null && onDisk === file.sizeBytes) {
      try {
        await deps.deleteRecordingFile(recordingId);
      } catch (error) {
        deps.logWarning("Deleting the uploaded recording file failed", error);
      }
    } else if (onDisk !== null) {
      deps.logWarning("Uploaded recording changed on disk; keeping the file", { uploadedBytes: file.sizeBytes, onDiskBytes: onDisk });
    }
    deps.removeEntry(recoveryId);
    return { kind: "uploaded", uploadId, sessionId };
  };

  const sendRecording = async (file: ProbedFile, mayRecreate: boolean): Promise<UploadOutcome> => {
    const partSize = partSizeFor(file.sizeBytes);
    const totalParts = partCountFor(file.sizeBytes, partSize);
    // Parts read at another size cannot be completed into this file.
    if (partSize !== plan.partSize || totalParts !== plan.totalParts || (plan.fileSizeBytes !== undefined && plan.fileSizeBytes !== file.sizeBytes)) {
      persist({ partSize, totalParts, completedParts: [], phase: "pending-create", fileSizeBytes: file.sizeBytes }, "uploadId", ...COMPLETION_FIELDS);
      resetProgress();
    } else if (plan.fileSizeBytes === undefined) {
      persist({ fileSizeBytes: file.sizeBytes });
    }
    if (!plan.sessionId) {
      checkAbort();
      persist({ sessionId: await deps.createRecordingSession({ title: entry.title, localSessionId: entry.localSessionId }) });
    }
    if (!plan.uploadId) {
      checkAbort();
      const uploadId = await deps.createRecordingUpload({ sessionId: plan.sessionId!, durationMs: file.durationMs });
      persist({ uploadId, phase: "transferring", completedParts: [] }, "lastErrorKind", ...COMPLETION_FIELDS);
    }
    const dueBefore = isCompletionDue(plan);
    if (plan.phase !== "completing" && plan.phase !== "transferring") persist({ phase: "transferring" }, "lastErrorKind");

    const send = () =>
      deps.uploadNativeRecordingParts({
        upload: { uploadId: plan.uploadId! },
        fileSizeBytes: file.sizeBytes,
        readRange: (offset, length) => deps.readRecordingChunk(recordingId, offset, length),
        onProgress: (completed, total) => deps.onProgress(recoveryId, completed, total),
        completedParts: plan.completedParts,
        onPartComplete: (part) => {
          const completedParts = [...plan.completedParts.filter((item) => item.partNumber !== part.partNumber), part];
          const now = deps.now();
          plan = { ...plan, completedParts, consecutiveFailures: 0, updatedAt: now };
          deps.appendUploadedPart(recoveryId, part, now);
          // The last part goes to storage at once, with the phase.
          if (completedParts.length >= plan.totalParts) persist({ phase: "completing" });
        },
        signal: deps.signal,
      });

    try {
      await send();
    } catch (error) {
      if (error instanceof UploadAbortedError) throw error;
      if (error instanceof PartUploadError && (error.status === 403 || error.status === 404)) {
        // The signed part URLs no longer work: fresh credentials, every part again.
        await deps.refreshMultipartUpload(plan.uploadId!, extension);
        persist({ completedParts: [], phase: "transferring" }, "lastErrorKind", "absenceSeenAt");
        resetProgress();
        try {
          await send();
        } catch (again) {
          if (again instanceof UploadAbortedError) throw again;
          if (isCompletionDue(plan)) {
            await reconcileCompletion(again);
            return finish(file);
          }
          if (!mayRecreate) throw again;
          const kind = classifyUploadError(again);
          if (kind === "network" || kind === "auth") throw again;
          deps.logWarning("Stale multipart upload could not be revived; recreating", again);
          checkAbort();
          const uploadId = await deps.createRecordingUpload({ sessionId: plan.sessionId!, durationMs: file.durationMs });
          persist({ uploadId, completedParts: [], phase: "transferring" }, ...COMPLETION_FIELDS);
          resetProgress();
          return sendRecording(file, false);
        }
        return finish(file);
      }
      if (dueBefore || isCompletionDue(plan)) {
        await reconcileCompletion(error);
        return finish(file);
      }
      throw error;
    }
    return finish(file);
  };

  // ---- the attempt ----

  const probed = await probe();
  if ("kind" in probed) return probed;
  try {
    return await sendRecording(probed, true);
  } catch (error) {
    if (error instanceof UploadAbortedError) return aborted();
    if (error instanceof UploadTargetAbsenceSuspectedError) return recordRetryableFailure("network");
    deps.logWarning("Queued upload attempt failed", error);
    const kind = classifyUploadError(error);
    if (kind === "network" || kind === "auth") return recordRetryableFailure(kind);
    persist({ phase: "failed", lastErrorKind: kind });
    return { kind: "failed", errorKind: kind };
  }
}
