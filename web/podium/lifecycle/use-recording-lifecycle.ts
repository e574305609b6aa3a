// The podium recording's commands: start (with a takeover when another user records), adopt an
// own recording in progress, pause and resume, end, discard, and the three-hour limit. Only one
// command runs at a time; a failed command leaves the state as it was.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { useInstructorStore } from "../../app/stores/instructor-store.ts";
import { PodiumsApi, elapsedSince, isConflict, isPodiumPermissionDenied } from "../api/index.ts";
import type { StopwatchHandle } from "./stopwatch.tsx";

const log = createLogger("PodiumRecording");

/** While the limit holds and the podium still records, a failed limit pause is tried again this often. */
export const LIMIT_PAUSE_RETRY_MS = 10_000;

const pad2 = (n: number) => String(n).padStart(2, "0");
export function formatClock(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  return `${pad2(Math.floor(total / 3600))}:${pad2(Math.floor((total % 3600) / 60))}:${pad2(total % 60)}`;
}

export interface RecordingLifecycleOptions {
  podiumId: string | null;
  recordingId: string | null;
  isRecording: boolean;
  title: string;
  folderId: string | null;
  stopwatch: RefObject<StopwatchHandle | null>;
  restartPreview: () => Promise<boolean>;
  takeover: () => Promise<boolean>;
}

export function useRecordingLifecycle(options: RecordingLifecycleOptions) {
  const { t } = useTranslation();
  const [recordingToggleBusy, setBusy] = useState(false);
  const [maxTimeReached, setMaxTimeReached] = useState(false);
  const [endSessionOpen, setEndSessionOpen] = useState(false);
  const [discardOpen, setDiscardOpen] = useState(false);
  const [takeoverOpen, setTakeoverOpen] = useState(false);
  const [processingOpen, setProcessingOpen] = useState(false);

  const latest = useRef(options);
  latest.current = options;
  const busy = useRef(false);
  const limitHeld = useRef(false);
  const retry = useRef<ReturnType<typeof setTimeout> | null>(null);
  const translate = useRef(t);
  translate.current = t;

  const store = useInstructorStore.getState;
  const clearRetry = () => {
    if (retry.current !== null) clearTimeout(retry.current);
    retry.current = null;
  };
  useEffect(() => clearRetry, []);

  const setLimit = (reached: boolean) => {
    limitHeld.current = reached;
    setMaxTimeReached(reached);
    if (!reached) clearRetry();
  };

  /** Runs one command at a time; busy is always cleared. */
  const exclusive = async (work: () => Promise<void>): Promise<boolean> => {
    if (busy.current) return false;
    busy.current = true;
    setBusy(true);
    try {
      await work();
    } finally {
      busy.current = false;
      setBusy(false);
    }
    return true;
  };

  const clearRecording = () => {
    store().setRecordingId(null);
    store().setIsRecording(false);
    setLimit(false);
    latest.current.stopwatch.current?.reset();
  };

  const resumeOwnSession = useCallback((sessionId: string, startedAt: string | null, paused: boolean) => {
    store().setRecordingId(sessionId);
    store().setIsRecording(!paused);
    setLimit(false);
    latest.current.stopwatch.current?.restore(elapsedSince(startedAt, Date.now()) ?? 0, !paused);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const start = async () => {
    const { podiumId, title, folderId, stopwatch } = latest.current;
    if (!podiumId) return;
    await exclusive(async () => {
      try {
        const sessionId = await PodiumsApi.startRecording({ podiumId, title, folderId });
        store().setRecordingId(sessionId);
        store().setIsRecording(true);
        setLimit(false);
        stopwatch.current?.start();
      } catch (error) {
        if (isPodiumPermissionDenied(error)) toast.error(translate.current("podium.errors.devicePermission"));
        else if (isConflict(error)) setTakeoverOpen(true);
        else {
          log.warn("Failed to start podium recording", error);
          toast.error(translate.current("podium.errors.recordingStartFailed"));
        }
      }
    });
  };

  const handleToggleRecording = () => {
    if (latest.current.recordingId) setEndSessionOpen(true);
    else void start();
  };

  const handleConfirmPreempt = async () => {
    await exclusive(async () => {
      if (await latest.current.takeover()) setTakeoverOpen(false);
    });
  };

  /** Pause or resume; answers whether the command went through. */
  const sendPauseToggle = async (pause: boolean): Promise<"done" | "failed" | "skipped"> => {
    const { podiumId, recordingId, stopwatch } = latest.current;
    if (!podiumId || !recordingId) return "skipped";
    let outcome: "done" | "failed" = "failed";
    const ran = await exclusive(async () => {
      try {
        await PodiumsApi.command(pause ? "pause" : "resume", recordingId, podiumId);
        store().setIsRecording(!pause);
        if (pause) stopwatch.current?.stop();
        else stopwatch.current?.start();
        outcome = "done";
      } catch (error) {
        log.warn("Failed to toggle pause", error);
        toast.error(translate.current("podium.errors.recordingPauseFailed"));
      }
    });
    return ran ? outcome : "skipped";
  };

  const handlePauseToggle = async () => {
    const { recordingId, podiumId, isRecording } = latest.current;
    if (!recordingId || !podiumId || busy.current) return;
    if (!isRecording && limitHeld.current) {
      toast.error(translate.current("podium.errors.maxTimeReachedResumeBlocked"));
      return;
    }
    await sendPauseToggle(isRecording);
  };

  // At the limit the recording is paused; the toast says so only once the pause went through,
  // and a pause that did not is tried again while the limit holds and the podium records.
  const pauseAtLimit = async (elapsedMs: number) => {
    clearRetry();
    if (!limitHeld.current || !latest.current.isRecording || !latest.current.recordingId) return;
    const outcome = await sendPauseToggle(true);
    if (outcome === "done") {
      toast.error(translate.current("podium.errors.maxTimeReached", { time: formatClock(elapsedMs) }));
      return;
    }
    if (limitHeld.current && latest.current.isRecording) retry.current = setTimeout(() => void pauseAtLimit(elapsedMs), LIMIT_PAUSE_RETRY_MS);
  };

  const handleMaxTimeReached = (elapsedMs: number) => {
    setLimit(true);
    if (latest.current.isRecording) void pauseAtLimit(elapsedMs);
    else toast.error(translate.current("podium.errors.maxTimeReached", { time: formatClock(elapsedMs) }));
  };

  const handleConfirmEndSession = async () => {
    const { podiumId, recordingId } = latest.current;
    if (!podiumId || !recordingId) return;
    await exclusive(async () => {
      try {
        await PodiumsApi.command("stop", recordingId, podiumId);
        clearRecording();
        setEndSessionOpen(false);
        setProcessingOpen(true);
      } catch (error) {
        log.warn("Failed to end session", error);
        toast.error(translate.current("podium.errors.recordingStopFailed"));
        setEndSessionOpen(false);
      }
    });
  };

  const handleDiscard = () => setDiscardOpen(true);

  const handleConfirmDiscard = async () => {
    const { podiumId, recordingId } = latest.current;
    if (!podiumId || !recordingId) return;
    await exclusive(async () => {
      try {
        await PodiumsApi.command("discard", recordingId, podiumId);
      } catch (error) {
        log.warn("Failed to discard recording", error);
        toast.error(translate.current("podium.errors.recordingDiscardFailed"));
        return;
      }
      clearRecording();
      setDiscardOpen(false);
      if (!(await latest.current.restartPreview())) toast.error(translate.current("podium.errors.discardRestartFailed"));
    });
  };

  return {
    recordingToggleBusy,
    maxTimeReached,
    endSessionOpen,
    discardOpen,
    takeoverOpen,
    processingOpen,
    setEndSessionOpen,
    setDiscardOpen,
    setTakeoverOpen,
    setProcessingOpen,
    resumeOwnSession,
    handleToggleRecording,
    handleConfirmPreempt,
    handleConfirmEndSession,
    handlePauseToggle,
    handleDiscard,
    handleConfirmDiscard,
    handleMaxTimeReached,
  };
}
