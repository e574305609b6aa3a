// The "/screen-record" route: a new visit id, the engine (native inside the desktop host, else the
// browser's own), the source picker, the recovery entry and activity while a recording runs, the
// save and discard hand-offs, and the confirmation before leaving an unsaved recording.
import { useBlocker, useNavigate } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { appConfig } from "../../app/core/app-config.ts";
import { createLogger } from "../../app/core/logger.ts";
import { call, isDesktopShell, valueOrThrow } from "../../app/desktop/index.ts";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { postBookmarkBatch } from "../../app/sessions/bookmarks-api.ts";
import { useSessionStore } from "../../app/sessions/session-store.ts";
import { useRecordingActivityStore } from "../../app/services/recording-activity.ts";
import { deleteRecovery } from "../../app/services/recovery-cache.ts";
import { useUploadRecoveryStore } from "../../app/services/recovery-index.ts";
import { useScreenRecordingPreferencesStore } from "../../app/stores/screen-recording-preferences-store.ts";
import { ConfirmDialog } from "../../app/ui/index.ts";
import { uploadFileWithRecovery } from "../../upload/upload-recovery.ts";
import { NativeScreenCaptureEngine } from "../screen/native-screen-capture-engine.ts";
import { createSystemAudioBridge } from "../screen/system-audio-bridge.ts";
import { CaptureSourcePicker } from "../settings/capture-source-picker.tsx";
import { recordingIdFor } from "./screen-recording-rules.ts";
import { browserRecordingCache, nativeRecordingEntry, saveNativeRecording, type SaveDependencies } from "./screen-recording-save.ts";
import { ScreenRecordingView, type FinishRequest, type ScreenRecordingViewHandle } from "./screen-recording-view.tsx";

const log = createLogger("ScreenRecord");

async function checkSystemAudioPermission(): Promise<boolean> {
  return valueOrThrow(await call("system_audio_permission_granted"));
}

function openSystemAudioSettings(): void {
  void call("open_screen_recording_settings");
}

export function ScreenRecordPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [localSessionId] = useState(() => globalThis.crypto.randomUUID());
  const recordingId = recordingIdFor(localSessionId);
  const quality = useScreenRecordingPreferencesStore((state) => state.quality);
  const setQuality = useScreenRecordingPreferencesStore((state) => state.setQuality);
  const userName = useAuthStore((state) => state.user?.name?.fullName) || "Anonymous";

  // The picker is open while a start waits for its answer.
  const [picking, setPicking] = useState<((sourceId: string | null) => void) | null>(null);
  const pickingRef = useRef(picking);
  pickingRef.current = picking;
  const nativeEngine = useMemo(
    () =>
      isDesktopShell
        ? new NativeScreenCaptureEngine({
            recordingId,
            requestSource: () => new Promise<string | null>((resolve) => setPicking(() => resolve)),
          })
        : null,
    [recordingId],
  );
  useEffect(() => () => pickingRef.current?.(null), []);
  const answerPicker = (sourceId: string | null) => {
    picking?.(sourceId);
    setPicking(null);
  };

  // The bridge is for a browser engine inside the desktop host; the desktop window records natively.
  const bridge = useMemo(() => createSystemAudioBridge(), []);

  const [active, setActive] = useState(false);
  const [ended, setEnded] = useState(false);
  const leftOnPurpose = useRef(false);
  const chunksCached = useRef(false);
  const view = useRef<ScreenRecordingViewHandle>(null);
  const stateRef = useRef({ active, ended });
  stateRef.current = { active, ended };

  const goToDashboard = useCallback(() => {
    leftOnPurpose.current = true;
    void navigate({ to: "/dashboard" });
  }, [navigate]);

  const deps = useMemo<SaveDependencies>(
    () => ({
      recordingId,
      localSessionId,
      store: () => useUploadRecoveryStore.getState(),
      userId: () => useAuthStore.getState().user?.id ?? null,
      untitled: t("recording.untitledScreenRecording"),
      now: () => Date.now(),
      notify: (kind, key) => void toast[kind](t(key)),
      goToDashboard,
      resetSessionList: () => void useSessionStore.getState().refresh(),
      uploadFile: uploadFileWithRecovery,
      postBookmarkBatch,
      deleteRecovery,
      sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    }),
    [recordingId, localSessionId, t, goToDashboard],
  );
  const browserCache = useMemo(() => browserRecordingCache(deps), [deps]);

  const onActiveChange = useCallback(
    (isActive: boolean) => {
      setActive(isActive);
      const activity = useRecordingActivityStore.getState();
      if (!isActive) {
        activity.deactivate();
        return;
      }
      setEnded(false);
      activity.activate(recordingId, "", "recording", 0);
      if (nativeEngine) useUploadRecoveryStore.getState().upsertPendingSession(recordingId, nativeRecordingEntry(recordingId, localSessionId, t("recording.untitledScreenRecording"), Date.now()));
    },
    [nativeEngine, recordingId, localSessionId, t],
  );

  const onFinish = useCallback(
    async ({ title, result, durationMs, correlationId, onProgress }: FinishRequest) => {
      if (result.kind === "native") saveNativeRecording(deps, { title, result, durationMs, correlationId, onProgress });
      else await browserCache.save({ title, result, durationMs, correlationId, onProgress });
    },
    [deps, browserCache],
  );

  const onDiscard = useCallback(async () => {
    if (!nativeEngine && isDesktopShell) await bridge.stopSystemAudio().catch(() => undefined);
    useUploadRecoveryStore.getState().removePendingSession(recordingId);
    if (chunksCached.current) browserCache.drop();
    toast.success(t("toast.recordingDiscarded"));
    goToDashboard();
  }, [bridge, nativeEngine, recordingId, t, goToDashboard, browserCache]);

  const onChunk = useCallback(
    (index: number, blob: Blob, mimeType: string, title: string) => {
      chunksCached.current = true;
      void browserCache.cacheSlice({ index, blob, mimeType, title });
    },
    [browserCache],
  );

  // At unmount: the activity ends; an unsaved browser recording's cache stays unless it was discarded.
  useEffect(
    () => () => {
      useRecordingActivityStore.getState().deactivate();
    },
    [],
  );

  const blocker = useBlocker({
    shouldBlockFn: () => stateRef.current.active && !leftOnPurpose.current,
    enableBeforeUnload: () => stateRef.current.active && !leftOnPurpose.current,
    withResolver: true,
  });

  const confirmLeave = async () => {
    const { ended: hasEnded } = stateRef.current;
    if (!hasEnded) {
      await view.current?.discardRecording().catch((error: unknown) => log.warn("Could not discard the recording before leaving", error));
      useUploadRecoveryStore.getState().removePendingSession(recordingId);
      if (chunksCached.current) browserCache.drop();
    }
    leftOnPurpose.current = true;
    blocker.proceed?.();
  };

  return (
    <section className="flex h-full min-h-0 flex-col" aria-label={t("recording.controls")} data-testid="screen-record-page">
      <ScreenRecordingView
        ref={view}
        captureEngine={nativeEngine}
        quality={quality}
        onQualityChange={setQuality}
        bookmarkCorrelationId={recordingId}
        notesRoom={localSessionId}
        collaboration={appConfig.collabServerUrl ? { serverUrl: appConfig.collabServerUrl, userName } : undefined}
        {...(nativeEngine ? {} : { onStartSystemAudio: isDesktopShell ? bridge.startSystemAudio : undefined, onStopSystemAudio: isDesktopShell ? bridge.stopSystemAudio : undefined })}
        checkSystemAudioPermission={checkSystemAudioPermission}
        onOpenSystemAudioSettings={openSystemAudioSettings}
        onActiveChange={onActiveChange}
        onSessionEnded={() => setEnded(true)}
        onRecordingChunkAvailable={nativeEngine ? undefined : onChunk}
        onFinish={onFinish}
        onDiscard={onDiscard}
      />
      {picking && <CaptureSourcePicker listSources={async () => valueOrThrow(await call("list_capture_sources"))} onConfirm={(id) => answerPicker(id)} onCancel={() => answerPicker(null)} />}
      <ConfirmDialog
        open={blocker.status === "blocked"}
        onOpenChange={(open) => !open && blocker.reset?.()}
        title={ended ? t("recording.leaveEndedSessionTitle") : t("recording.leaveWhileRecordingTitle")}
        description={ended ? t("recording.leaveEndedSessionDescription") : t("recording.leaveWhileRecordingDescription")}
        confirmLabel={ended ? t("captioner.leaveAnyway") : t("recording.leaveWhileRecordingConfirm")}
        cancelLabel={t("recording.leaveWhileRecordingCancel")}
        confirmVariant={ended ? "default" : "destructive"}
        onConfirm={() => void confirmLeave()}
      />
    </section>
  );
}
