// The background queue of planned native uploads: one pass at a time for the signed-in user,
// triggered at mount, on focus, on coming online, every minute and whenever the set of planned
// entries changes. Only one runner per profile: the "main" window inside the desktop host, the
// holder of a Web Locks lock in a browser, so pop-outs and other tabs never write plans.
import { useNavigate } from "@tanstack/react-router";
import { useEffect } from "react";
import { toast } from "sonner";
import { useAuthStore } from "../app/auth/auth-store.ts";
import { getAuthGeneration } from "../app/auth/token-storage.ts";
import { createLogger } from "../app/core/logger.ts";
import { currentWindowLabel, hasDesktopHost } from "../app/desktop/index.ts";
import { announce } from "../app/feedback/index.ts";
import { useSessionStore } from "../app/sessions/session-store.ts";
import { queuedUploadsForUser, useUploadRecoveryStore, type PendingSession } from "../app/services/recovery-index.ts";
import { useUploadProgressStore } from "../app/services/upload-progress.ts";
import { isUploadQueuePaused, registerUploadQueue } from "../app/services/upload-queue-control.ts";
import { t } from "../i18n/index.ts";
import { createNativeUploadDependencies } from "./native-upload-dependencies.ts";
import { runQueuedNativeUpload, type NativeUploadDependencies, type UploadOutcome } from "./upload-step-machine.ts";

const log = createLogger("UploadQueue");

/** How long an upload that waits after a failure rests before it is taken again. */
export const WAITING_REST_MS = 30_000;
export const QUEUE_TICK_MS = 60_000;
/** The lock that elects one tab of a browser profile to run the queue. */
export const UPLOAD_QUEUE_LOCK = "vt-upload-queue";

const isResting = (entry: PendingSession, now: number) => {
  const plan = entry.upload!;
  if (plan.phase !== "waiting" || !plan.lastErrorKind) return false;
  const age = now - plan.updatedAt;
  return age >= 0 && age < WAITING_REST_MS;
};

/** The entry the next attempt takes: the user's first planned entry that is neither failed nor resting. */
export function selectNextUpload(entries: readonly PendingSession[], { ownerUserId, now }: { ownerUserId: string; now: number }): PendingSession | null {
  return queuedUploadsForUser(entries, ownerUserId).find((entry) => entry.upload!.phase !== "failed" && !isResting(entry, now)) ?? null;
}

// ---- module-wide state ----

let passRunning = false;
let passQueued = false;
let currentPass: AbortController | null = null;
/** Opens a session page (bound by the mounted queue to the router). */
let openSession: (sessionId: string) => void = () => {};

/** How one attempt is run; the step machine with this pass's dependencies unless replaced. */
export type UploadAttempt = (entry: PendingSession, dependencies: NativeUploadDependencies) => Promise<UploadOutcome>;

export interface UploadPassOptions {
  attempt?: UploadAttempt;
  now?: () => number;
}

const signedInUserId = () => useAuthStore.getState().user?.id ?? null;
const recovery = () => useUploadRecoveryStore.getState();

function report(entry: PendingSession, outcome: UploadOutcome, wasWaiting: boolean): void {
  const title = entry.title;
  switch (outcome.kind) {
    case "uploaded":
      void useSessionStore
        .getState()
        .refresh()
        .catch((error: unknown) => log.warn("Could not refresh the session list after an upload", error));
      toast.success(t("toast.recordingSaved"), { action: { label: t("toast.view"), onClick: () => openSession(outcome.sessionId) } });
      return;
    case "discarded-empty":
      toast.error(t("toast.screenRecordingEmpty"));
      return;
    case "missing":
      toast.error(t("toast.cachedDataNotFound"));
      return;
    case "kept-unreadable":
      toast.error(t("toast.recoveredSessionUploadFailed", { title }));
      return;
    case "failed": {
      const plan = recovery().pendingSessions.find((item) => item.recoveryId === entry.recoveryId)?.upload;
      if (!plan || plan.notifiedErrorKind === outcome.errorKind) return;
      toast.error(t("upload.failedGenericTitled", { title }));
      recovery().setUploadState(entry.recoveryId, { ...plan, notifiedErrorKind: outcome.errorKind });
      return;
    }
    case "waiting":
      if (!wasWaiting) announce(t("upload.waitingRetryAnnouncement", { title }));
      return;
    case "skipped":
      log.warn("Clearing an unprocessable queue entry", { recoveryId: entry.recoveryId });
      recovery().setUploadState(entry.recoveryId, undefined);
      return;
    case "aborted":
      return;
  }
}

/** One pass: attempts for the signed-in user's eligible entries until none is left or the pass goes stale. */
export async function runUploadPass(options: UploadPassOptions = {}): Promise<void> {
  const attempt = options.attempt ?? runQueuedNativeUpload;
  const now = options.now ?? Date.now;
  const controller = new AbortController();
  currentPass = controller;
  const generation = getAuthGeneration();
  const userId = signedInUserId();
  try {
    for (;;) {
      if (!userId || signedInUserId() !== userId || controller.signal.aborted || getAuthGeneration() !== generation) return;
      const entry = selectNextUpload(recovery().pendingSessions, { ownerUserId: userId, now: now() });
      if (!entry) return;
      const wasWaiting = entry.upload!.phase === "waiting" && entry.upload!.lastErrorKind !== undefined;
      const outcome = await attempt(entry, createNativeUploadDependencies({ signal: controller.signal, generation }));
      useUploadProgressStore.getState().clearProgress(entry.recoveryId);
      if (getAuthGeneration() !== generation) return;
      report(entry, outcome, wasWaiting);
      if (outcome.kind === "aborted") return;
    }
  } finally {
    if (currentPass === controller) currentPass = null;
  }
}

let passOptions: UploadPassOptions = {};

/** Asks for a pass: starts one, or while one runs marks (at most) one more. */
export function triggerUploadQueue(): void {
  if (isUploadQueuePaused()) return;
  if (passRunning) {
    passQueued = true;
    return;
  }
  passRunning = true;
  void runUploadPass(passOptions)
    .catch((error: unknown) => log.warn("Upload queue pass failed unexpectedly", error))
    .finally(() => {
      passRunning = false;
      if (!passQueued) return;
      passQueued = false;
      queueMicrotask(triggerUploadQueue);
    });
}

function abortRunningPass(): void {
  currentPass?.abort();
}

/** Whether a pass is running or queued (for tests and the crash suite's probes). */
export const uploadQueueBusy = (): boolean => passRunning || passQueued;

/** The planned entries' signature: a new or removed plan, or one failing or revived, changes it. */
export function plannedSignature(entries: readonly PendingSession[], userId: string | null): string {
  return queuedUploadsForUser(entries, userId)
    .map((entry) => `${entry.recoveryId}:${entry.upload!.phase === "failed" ? "f" : "r"}`)
    .sort()
    .join("|");
}

/**
 * Runs `work` while this page is the profile's one runner: the "main" window inside the desktop
 * host (never a pop-out), else the holder of the queue's Web Lock. Answers the release.
 */
export function whileSoleRunner(work: () => () => void): () => void {
  if (hasDesktopHost()) {
    if (currentWindowLabel() !== "main") return () => {};
    return work();
  }
  const locks = typeof navigator === "undefined" ? undefined : navigator.locks;
  if (!locks) return work();
  let release: (() => void) | null = null;
  let stopped = false;
  let stopWork: (() => void) | null = null;
  const held = new Promise<void>((resolve) => (release = resolve));
  void locks
    .request(UPLOAD_QUEUE_LOCK, () => {
      if (stopped) return undefined;
      stopWork = work();
      return held;
    })
    .catch((error: unknown) => log.warn("Could not take the upload queue lock", error));
  return () => {
    stopped = true;
    stopWork?.();
    release?.();
  };
}

/** Starts the queue's listeners; answers their removal. */
export function startUploadQueue(options: UploadPassOptions = {}): () => void {
  passOptions = options;
  const now = options.now ?? Date.now;
  registerUploadQueue({ abortRunningPass, requestPass: triggerUploadQueue });
  const revive = () => {
    const userId = signedInUserId();
    return userId ? recovery().reviveRetryableFailedEntries(userId, now()) : [];
  };
  revive();
  triggerUploadQueue();

  let wasOffline = typeof navigator !== "undefined" && !navigator.onLine;
  const onFocus = () => triggerUploadQueue();
  const onOffline = () => (wasOffline = true);
  const onOnline = () => {
    const revived = revive();
    if (wasOffline && revived.length > 0) toast.success(t("upload.resumedAfterReconnect", { count: revived.length }));
    wasOffline = false;
    triggerUploadQueue();
  };
  window.addEventListener("focus", onFocus);
  window.addEventListener("offline", onOffline);
  window.addEventListener("online", onOnline);
  const tick = setInterval(() => {
    revive();
    triggerUploadQueue();
  }, QUEUE_TICK_MS);

  let signature = plannedSignature(recovery().pendingSessions, signedInUserId());
  const stopEntries = useUploadRecoveryStore.subscribe((state) => {
    const next = plannedSignature(state.pendingSessions, signedInUserId());
    if (next === signature) return;
    signature = next;
    triggerUploadQueue();
  });
  let userId = signedInUserId();
  const stopUser = useAuthStore.subscribe((state) => {
    const next = state.user?.id ?? null;
    if (next === userId) return;
    userId = next;
    abortRunningPass();
    signature = plannedSignature(recovery().pendingSessions, next);
    if (next) triggerUploadQueue();
  });

  return () => {
    window.removeEventListener("focus", onFocus);
    window.removeEventListener("offline", onOffline);
    window.removeEventListener("online", onOnline);
    clearInterval(tick);
    stopEntries();
    stopUser();
    registerUploadQueue(null);
    abortRunningPass();
    passOptions = {};
  };
}

/** The queue, mounted once by the signed-in layout. */
export function UploadQueue(): null {
  const navigate = useNavigate();
  useEffect(() => {
    openSession = (sessionId) => void navigate({ to: "/session/$sessionId", params: { sessionId } });
  }, [navigate]);
  useEffect(() => whileSoleRunner(() => startUploadQueue()), []);
  return null;
}
