// "/record": records the microphone into one-second slices cached for recovery, and saves the
// recording as a new session (filed into `folderId` when given). With `recover` it reopens a cached
// recording for saving. A recording left running is parked and taken up again here, under the
// identity (local session id, recovery id, title) of the visit that started it.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { appConfig } from "../../app/core/app-config.ts";
import { createLogger } from "../../app/core/logger.ts";
import { useRecordingActivityStore } from "../../app/services/recording-activity.ts";
import { getRecoveryBlob, putRecoveryChunk } from "../../app/services/recovery-cache.ts";
import { useUploadRecoveryStore } from "../../app/services/recovery-index.ts";
import { useOnboardingStore } from "../../app/stores/onboarding-store.ts";
import { audioFileOf, clearRecordingRecovery } from "../../upload/index.ts";
import { audioRecordingClock, getBackgroundAudioRecording, resetBackgroundAudioRecording, startBackgroundTicker, stopBackgroundTicker } from "../audio/background-recording.ts";
import type { AudioRecordingState, RecoveredAudioSession } from "../audio/use-audio-recording.ts";
import { fetchLiveCaptioningToken } from "../../captioning/stt/index.ts";
import { AiTextTools } from "../../session/ai/index.ts";
import { convertSlidesToPdf } from "../slides/convert-slides.ts";
import { RecordingSaveError, saveRecording } from "./save-recording.ts";
import { restoredDurationSeconds } from "./recording-rules.ts";
import { RecordingView } from "./recording-view.tsx";

const log = createLogger("RecordPage");
const STALE_STORE_DELAY_MS = 50;
const UNMOUNT_CLEAR_DELAY_MS = 100;

export const recordingRecoveryId = (localSessionId: string) => `recording-${localSessionId}`;

interface Identity {
  localSessionId: string;
  recoveryId: string;
  title: string;
  takenUp: boolean;
}

/** A parked recorder's identity, else a fresh one. */
function pageIdentity(): Identity {
  const store = useRecordingActivityStore.getState();
  if (getBackgroundAudioRecording().mediaRecorder && store.isActive && store.localSessionId) {
    return { localSessionId: store.localSessionId, recoveryId: recordingRecoveryId(store.localSessionId), title: store.title, takenUp: true };
  }
  const localSessionId = globalThis.crypto.randomUUID();
  return { localSessionId, recoveryId: recordingRecoveryId(localSessionId), title: "", takenUp: false };
}

type Restore = { status: "loading" } | { status: "ready"; session: RecoveredAudioSession | null; recoveryId?: string };

function useRestoredRecording(recover: string | undefined): Restore {
  const { t } = useTranslation();
  const [restore, setRestore] = useState<Restore>(() => (recover ? { status: "loading" } : { status: "ready", session: null }));
  useEffect(() => {
    if (!recover) return;
    let live = true;
    void (async () => {
      const store = useUploadRecoveryStore.getState();
      const entry = store.pendingSessions.find((item) => item.recoveryId === recover);
      let session: RecoveredAudioSession | null = null;
      if (!entry) toast.error(t("toast.recoverySessionNotFound"));
      else {
        const blob = await getRecoveryBlob(recover).catch(() => null);
        if (!blob) {
          store.removePendingSession(recover);
          toast.error(t("toast.cachedDataNotFound"));
        } else {
          const typed = entry.mimeType && blob.type !== entry.mimeType ? new Blob([blob], { type: entry.mimeType }) : blob;
          session = { blob: typed, title: entry.title, durationSeconds: restoredDurationSeconds(entry.durationMs, typed.size) };
        }
      }
      if (live) setRestore({ status: "ready", session, recoveryId: session ? recover : undefined });
    })();
    return () => {
      live = false;
    };
  }, [recover, t]);
  return restore;
}

export function RecordPage() {
  const { recover, folderId } = useSearch({ strict: false }) as { recover?: string; folderId?: string };
  const restore = useRestoredRecording(recover);
  if (restore.status === "loading") return null;
  return <RecordScreen key={recover ?? ""} session={restore.session} restoredRecoveryId={restore.recoveryId} folderId={folderId} />;
}

function RecordScreen({ session, restoredRecoveryId, folderId }: { session: RecoveredAudioSession | null; restoredRecoveryId?: string; folderId?: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [identity] = useState(pageIdentity);
  const user = useAuthStore((state) => state.user);
  const tourRunning = useOnboardingStore((state) => state.running);
  const cached = useRef(false);
  const keepOwnCache = useRef(false);

  // A stale activity record of an earlier recording goes; a taken-up one stays active.
  useEffect(() => {
    if (identity.takenUp) return;
    const timer = setTimeout(() => {
      if (!getBackgroundAudioRecording().mediaRecorder) useRecordingActivityStore.getState().deactivate();
    }, STALE_STORE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [identity.takenUp]);

  // Leaving without a parked recording drops this page's cached slices.
  useEffect(
    () => () => {
      if (!cached.current) return;
      setTimeout(() => {
        if (useRecordingActivityStore.getState().isActive || keepOwnCache.current) return;
        void clearRecordingRecovery({ recordingRecoveryId: identity.recoveryId }, useUploadRecoveryStore.getState());
      }, UNMOUNT_CLEAR_DELAY_MS);
    },
    [identity.recoveryId],
  );

  const onChunk = (index: number, data: Blob, mimeType: string, title: string) => {
    cached.current = true;
    const shownTitle = title.trim() || "Untitled recording";
    putRecoveryChunk(identity.recoveryId, index, data).catch((error: unknown) => log.warn("Failed to cache recording chunk", error));
    const store = useUploadRecoveryStore.getState();
    const existing = store.pendingSessions.find((entry) => entry.recoveryId === identity.recoveryId);
    const durationMs = (index + 1) * 1_000;
    if (existing) store.upsertPendingSession(identity.recoveryId, { title: shownTitle, durationMs, blobSizeBytes: existing.blobSizeBytes + data.size });
    else {
      store.addPendingSession({
        recoveryId: identity.recoveryId,
        type: "recording",
        title: shownTitle,
        filename: audioFileOf(new Blob([], { type: mimeType })).filename,
        mimeType,
        durationMs,
        blobSizeBytes: data.size,
        createdAt: Date.now(),
      });
    }
  };

  const endActivity = () => {
    stopBackgroundTicker();
    resetBackgroundAudioRecording();
    useRecordingActivityStore.getState().deactivate();
  };

  const onStateChange = (state: AudioRecordingState, elapsedSeconds: number, title: string) => {
    if (state === "idle") return endActivity();
    useRecordingActivityStore.getState().activate(identity.localSessionId, title, state, elapsedSeconds);
    if (state === "recording") startBackgroundTicker(() => useRecordingActivityStore.getState().setElapsedSeconds(audioRecordingClock.elapsedSeconds()));
    else stopBackgroundTicker();
  };

  const onFinish = async (title: string, blob: Blob, durationMs: number, localSessionId: string, onProgress: (current: number, total: number) => void, extras: { supplementaryFiles: File[] }) => {
    endActivity();
    try {
      const outcome = await saveRecording({
        title,
        blob,
        durationMs,
        localSessionId,
        recoveryId: identity.recoveryId,
        restoredRecoveryId,
        folderId,
        supplementaryFiles: extras.supplementaryFiles,
        onProgress,
      });
      if (outcome.filed === false) toast.error(t("toast.recordingFolderFileFailed"));
      else toast.success(t("toast.recordingSaved"));
      void navigate(outcome.filed ? { to: "/folder/$folderId", params: { folderId: folderId! } } : { to: "/dashboard" });
    } catch (error) {
      keepOwnCache.current = error instanceof RecordingSaveError && error.ownCopyKept;
      log.warn("Failed to save recording", error);
      toast.error(t("toast.recordingSaveFailed"));
    }
  };

  const onDiscard = () => {
    endActivity();
    void clearRecordingRecovery({ recordingRecoveryId: identity.recoveryId, resumedFromRecoveryId: restoredRecoveryId }, useUploadRecoveryStore.getState()).catch(() => undefined);
    cached.current = false;
    toast.success(t("toast.recordingDiscarded"));
    void navigate({ to: "/dashboard" });
  };

  const background = () => {
    const store = useRecordingActivityStore.getState();
    return store.isActive ? store : null;
  };

  return (
    <RecordingView
      localSessionId={identity.localSessionId}
      initialTitle={identity.title || session?.title || ""}
      recoveredSession={session}
      onRecordingChunkAvailable={onChunk}
      onRecordingStateChange={onStateChange}
      getBackgroundElapsedSeconds={() => background()?.elapsedSeconds}
      onFinish={onFinish}
      onDiscard={onDiscard}
      collaboration={appConfig.collabServerUrl ? { serverUrl: appConfig.collabServerUrl, userName: user?.name?.fullName || "Anonymous" } : undefined}
      onConvertSlides={convertSlidesToPdf}
      onGetLiveCaptionToken={appConfig.sttUrl ? fetchLiveCaptioningToken : undefined}
      aiTools={AiTextTools}
      saveLocked={tourRunning}
      onDiscardConfirmOpen={() => useOnboardingStore.getState().signalEvent("recording-discard-confirm-opened")}
    />
  );
}
