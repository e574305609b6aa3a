// The screen recording page's body: preview, level meters, title, status, the notes panel and the
// floating control bar, with the start, pause, finish, save and discard flows around a capture
// engine (the native one it is given, else the browser's own).
import { BookmarkIcon, CircleIcon, NotebookPenIcon, PauseIcon, PlayIcon, SettingsIcon, SquareIcon, Trash2Icon } from "lucide-react";
import { forwardRef, useCallback, useEffect, useId, useImperativeHandle, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent, type MouseEvent as ReactMouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, ConfirmDialog, FormDialog, formatDurationSeconds, Input, Label, ProgressBar } from "../../app/ui/index.ts";
import { PlaybackTimeStore, usePlaybackTimeMs } from "../../session/playback/playback-time.ts";
import { NotesTile } from "../../session/viewer/notes-tile.tsx";
import { buildAnalyser, closeLevelMonitor, monitorConstraints } from "../audio/level-monitor.ts";
import { useAudioInputDevices } from "../audio/use-audio-input-devices.ts";
import type { CapturePreview, LevelReader, ScreenCaptureEngine, ScreenCaptureFinish } from "../screen/screen-capture-engine.ts";
import type { SystemAudioBridgeResult } from "../screen/system-audio-bridge.ts";
import { useWebviewScreenCapture } from "../screen/use-webview-screen-capture.ts";
import { ScreenRecordingSettingsDialog, type ScreenRecordingSettings } from "../settings/screen-recording-settings-dialog.tsx";
import type { RecordingQuality } from "../settings/quality-presets.ts";
import { stageBookmark, stagedBookmarkTimestamps } from "../staged-bookmarks.ts";
import { useDraggableToolbar } from "../use-draggable-toolbar.ts";
import { WaveformVisualiser } from "../waveform-visualiser.tsx";
import { ScreenPreview } from "./screen-preview.tsx";
import {
  CAP_REACHED_TOAST_ID,
  clampNotesWidth,
  ELAPSED_READ_INTERVAL_MS,
  hasNoticeableDroppedSamples,
  isSystemEnd,
  LONG_NOTICE_MS,
  limitStep,
  micLostNotice,
  nextShownSeconds,
  NOTES_INITIAL_WIDTH,
  NOTES_MIN_WIDTH,
  notesMaxWidth,
  notesWidthAfterKey,
  recorderWarningNotice,
  saveReasonKey,
  startFailureNotice,
  systemAudioNotice,
  type Notice,
} from "./screen-recording-rules.ts";

const log = createLogger("ScreenRecord");
export const MAX_TITLE_LENGTH = 50;

export type RecordingState = "idle" | "recording" | "paused";

export interface FinishRequest {
  title: string;
  result: ScreenCaptureFinish;
  durationMs: number;
  correlationId: string;
  onProgress: (completed: number, total: number) => void;
  bookmarkTimestamps: number[];
}

export interface ScreenRecordingViewProps {
  /** The native engine; without it the view records with the browser's own capture. */
  captureEngine: ScreenCaptureEngine | null;
  quality: RecordingQuality;
  onQualityChange: (quality: RecordingQuality) => void;
  bookmarkCorrelationId: string;
  /** The shared notes' server and user; without it the notes stay local. */
  collaboration?: { serverUrl: string; userName: string };
  /** The shared notes document's name. */
  notesRoom: string;
  onStartSystemAudio?: () => Promise<SystemAudioBridgeResult>;
  onStopSystemAudio?: () => Promise<void>;
  checkSystemAudioPermission: () => Promise<boolean>;
  onOpenSystemAudioSettings: () => void;
  onActiveChange: (active: boolean) => void;
  onSessionEnded: () => void;
  onRecordingChunkAvailable?: (index: number, blob: Blob, mimeType: string, title: string) => void;
  onFinish: (request: FinishRequest) => Promise<void>;
  onDiscard: () => void | Promise<void>;
}

/** What the route page asks of the view when the user confirms leaving. */
export interface ScreenRecordingViewHandle {
  discardRecording(): Promise<void>;
}

export const ScreenRecordingView = forwardRef<ScreenRecordingViewHandle, ScreenRecordingViewProps>(function ScreenRecordingView(props, ref) {
  const { t } = useTranslation();
  const id = useId();
  const browserEngine = useWebviewScreenCapture(
    { onStartSystemAudio: props.onStartSystemAudio, onStopSystemAudio: props.onStopSystemAudio, checkSystemAudioPermission: props.checkSystemAudioPermission },
    props.captureEngine === null,
  );
  const engine = props.captureEngine ?? browserEngine;
  const nativeEngine = props.captureEngine;
  useEffect(() => () => nativeEngine?.dispose(), [nativeEngine]);
  const latest = useRef(props);
  latest.current = props;

  const [recordingState, setRecordingState] = useState<RecordingState>("idle");
  const [title, setTitle] = useState("");
  const [systemAudio, setSystemAudio] = useState(true);
  const [micEnabled, setMicEnabled] = useState(true);
  const mic = useAudioInputDevices({ enabled: micEnabled });
  const [preview, setPreview] = useState<CapturePreview | null>(null);
  const [systemLevels, setSystemLevels] = useState<LevelReader | null>(null);
  const [micAnalyser, setMicAnalyser] = useState<AnalyserNode | null>(null);
  // The shown time lives outside the view's state: each second's tick re-renders only the time.
  const shownTime = useMemo(() => new PlaybackTimeStore(), []);
  const [ended, setEnded] = useState(false);
  const [systemEndReason, setSystemEndReason] = useState<string | null>(null);
  const [capReached, setCapReached] = useState(false);
  const [saveOpen, setSaveOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState(false);
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [discardOpen, setDiscardOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [notesOpen, setNotesOpen] = useState(true);
  const [notesWidth, setNotesWidth] = useState(NOTES_INITIAL_WIDTH);
  const [pageWidth, setPageWidth] = useState(() => (typeof window === "undefined" ? 1280 : window.innerWidth));
  const rootRef = useRef<HTMLDivElement>(null);

  // Refs for callbacks that outlive a render (engine callbacks, timers).
  const stateRef = useRef<RecordingState>("idle");
  stateRef.current = recordingState;
  const endedRef = useRef(false);
  const capRef = useRef(false);
  const warnedRef = useRef(false);
  const shownRef = useRef(0);
  const startingRef = useRef(false);
  const finishResult = useRef<ScreenCaptureFinish | null>(null);
  const titleRef = useRef("");
  titleRef.current = title;
  const micStreamRef = useRef<MediaStream | null>(null);
  const active = recordingState !== "idle";
  const activeRef = useRef(false);
  activeRef.current = active;

  const notify = useCallback(
    (kind: "warning" | "error", notice: Notice, options: { id?: string } = {}) => {
      const openSettings = () => latest.current.onOpenSystemAudioSettings();
      toast[kind](t(notice.titleKey), {
        ...(notice.descriptionKey ? { description: t(notice.descriptionKey) } : {}),
        ...(notice.duration ? { duration: notice.duration } : {}),
        ...(notice.settingsAction ? { action: { label: t("recording.openScreenRecordingSettings"), onClick: openSettings } } : {}),
        ...options,
      });
    },
    [t],
  );

  useEffect(() => {
    latest.current.onActiveChange(active);
  }, [active]);

  // ---- the microphone's level monitor, while idle ----
  useEffect(() => {
    if (!micEnabled || mic.status !== "ready" || activeRef.current) return;
    const media = navigator.mediaDevices;
    if (!media?.getUserMedia) return;
    let live = true;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;
    void media.getUserMedia(monitorConstraints(mic.selectedDeviceId)).then(
      (opened) => {
        if (!live) {
          closeLevelMonitor(opened, null);
          return;
        }
        stream = opened;
        context = new AudioContext();
        micStreamRef.current = opened;
        setMicAnalyser(buildAnalyser(context, opened));
      },
      (error: unknown) => log.warn("Mic stream unavailable for visualiser", error),
    );
    return () => {
      live = false;
      micStreamRef.current = null;
      setMicAnalyser(null);
      closeLevelMonitor(stream, context);
    };
  }, [micEnabled, mic.status, mic.selectedDeviceId]);

  // ---- elapsed time and the three-hour limit ----
  const openSaveDialog = useCallback(() => {
    setSettingsOpen(false);
    setSaveOpen(true);
  }, []);

  const pauseForFinish = useCallback(async () => {
    if (stateRef.current === "recording") {
      await engine?.pause();
      setRecordingState("paused");
    }
    openSaveDialog();
  }, [engine, openSaveDialog]);

  const showSeconds = useCallback(
    (seconds: number) => {
      shownRef.current = seconds;
      shownTime.set(seconds * 1_000);
      const step = limitStep(seconds, warnedRef.current, capRef.current);
      if (step === "five-minutes-left") {
        warnedRef.current = true;
        toast.warning(t("toast.recordingFiveMinutesRemaining"));
      } else if (step === "limit-reached") {
        capRef.current = true;
        setCapReached(true);
        toast.warning(t("toast.recordingMaxLengthReached"), { id: CAP_REACHED_TOAST_ID });
        void pauseForFinish();
      }
    },
    [t, pauseForFinish, shownTime],
  );

  useEffect(() => {
    if (!engine) return;
    if (recordingState === "idle") {
      shownRef.current = 0;
      shownTime.set(0);
      return;
    }
    let live = true;
    const read = async () => {
      let ms: number | null = null;
      try {
        ms = await engine.getElapsedMs();
      } catch {
        ms = null;
      }
      if (!live) return;
      const next = nextShownSeconds(shownRef.current, ms, stateRef.current === "recording");
      if (next !== shownRef.current || ms === null) showSeconds(next);
    };
    void read();
    if (recordingState === "paused") {
      return () => {
        live = false;
      };
    }
    const timer = setInterval(() => void read(), ELAPSED_READ_INTERVAL_MS);
    const onVisible = () => {
      if (!document.hidden) void read();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      live = false;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [engine, recordingState, showSeconds, shownTime]);

  // ---- starting ----
  const finishNow = useRef<() => void>(() => {});
  finishNow.current = () => void pauseForFinish();

  const start = async () => {
    if (!engine || startingRef.current || stateRef.current !== "idle") return;
    startingRef.current = true;
    endedRef.current = false;
    capRef.current = false;
    warnedRef.current = false;
    finishResult.current = null;
    setEnded(false);
    setSystemEndReason(null);
    setCapReached(false);
    setSaveError(false);
    try {
      const result = await engine.start({
        systemAudio,
        micEnabled,
        micStream: micStreamRef.current,
        micDeviceId: micEnabled && mic.selectedDeviceId ? mic.selectedDeviceId : null,
        micDevices: mic.devices,
        quality: props.quality,
        onChunk: (index, blob, mimeType) => latest.current.onRecordingChunkAvailable?.(index, blob, mimeType, titleRef.current),
        onMicLost: (reason) => notify("warning", micLostNotice(reason)),
        onWarning: (event) => {
          const notice = recorderWarningNotice(event);
          if (notice) notify("warning", notice);
        },
        onSystemAudioUnavailable: (granted) => notify("warning", systemAudioNotice(granted)),
        onEnded: (reason) => {
          if (endedRef.current || stateRef.current === "idle") return;
          endedRef.current = true;
          setEnded(true);
          latest.current.onSessionEnded();
          if (isSystemEnd(reason)) {
            setSystemEndReason(reason);
            toast.warning(t("recording.screenRecordingEndedTitle"), { description: t("recording.screenRecordingEndedDescription") });
          }
          finishNow.current();
        },
      });
      if (!result.ok) {
        if (result.failure.kind === "failed") log.error("Screen capture failed to start", result.failure.message);
        const notice = startFailureNotice(result.failure, props.captureEngine !== null);
        if (notice) notify("error", notice);
        return;
      }
      setPreview(result.preview);
      setSystemLevels(result.systemLevels);
      stateRef.current = "recording";
      setRecordingState("recording");
    } finally {
      startingRef.current = false;
    }
  };

  const resumeUnlessDone = async (): Promise<boolean> => {
    if (endedRef.current) {
      openSaveDialog();
      return false;
    }
    if (capRef.current) {
      toast.warning(t("toast.recordingMaxLengthReached"), { id: CAP_REACHED_TOAST_ID });
      openSaveDialog();
      return false;
    }
    await engine?.resume();
    setRecordingState("recording");
    return true;
  };

  const toggle = async () => {
    if (recordingState === "idle") return start();
    if (recordingState === "recording") {
      await engine?.pause();
      setRecordingState("paused");
      return;
    }
    await resumeUnlessDone();
  };

  // ---- bookmarks, discard ----
  const addBookmark = () => {
    if (!active) return;
    stageBookmark(props.bookmarkCorrelationId, shownRef.current);
    toast.success(t("session.bookmarkAdded"));
  };

  const dropPreview = () => {
    setPreview(null);
    setSystemLevels(null);
  };

  const discard = async () => {
    setDiscardOpen(false);
    await engine?.discard();
    dropPreview();
    await latest.current.onDiscard();
  };

  useImperativeHandle(ref, () => ({
    async discardRecording() {
      await engine?.discard();
      dropPreview();
    },
  }));

  // ---- saving ----
  const trimmedTitle = title.trim();

  const save = async () => {
    if (!engine || recordingState === "idle" || saving) return;
    setSaving(true);
    setSaveError(false);
    let result = finishResult.current;
    if (!result) {
      try {
        result = await engine.finish();
      } catch (error) {
        log.error("Failed to finalize the recording", error);
        setSaving(false);
        setSaveError(true);
        return;
      }
      finishResult.current = result;
      endedRef.current = true;
      setEnded(true);
      latest.current.onSessionEnded();
      dropPreview();
    }
    const durationMs = result.durationMs > 0 ? result.durationMs : shownRef.current * 1_000;
    try {
      await latest.current.onFinish({
        title: trimmedTitle || t("recording.untitledScreenRecording"),
        result,
        durationMs,
        correlationId: props.bookmarkCorrelationId,
        onProgress: (current, total) => setProgress({ current, total }),
        bookmarkTimestamps: stagedBookmarkTimestamps(props.bookmarkCorrelationId),
      });
    } catch (error) {
      log.error("Failed to save the recording", error);
      setSaving(false);
      setSaveError(true);
      return;
    }
    setSaving(false);
    setProgress(null);
    setSaveOpen(false);
    if (hasNoticeableDroppedSamples(result)) {
      // After the dialog has gone, so the notice is not hidden behind it.
      setTimeout(() => {
        toast.warning(t("recording.droppedSamplesTitle"), { description: t("recording.droppedSamplesDescription"), duration: LONG_NOTICE_MS });
      }, 0);
    }
  };

  const onSaveOpenChange = (open: boolean) => {
    if (open || saving) return;
    setSaveOpen(false);
    setSaveError(false);
    if (!endedRef.current && !capRef.current && stateRef.current === "paused") void resumeUnlessDone();
  };

  // ---- settings ----
  const applySettings = (settings: ScreenRecordingSettings) => {
    setSystemAudio(settings.systemAudio);
    setMicEnabled(settings.micEnabled);
    if (settings.selectedDeviceId) mic.selectDevice(settings.selectedDeviceId);
    if (settings.quality !== props.quality) props.onQualityChange(settings.quality);
  };

  // ---- layout: toolbar and notes ----
  const toolbar = useDraggableToolbar();
  // The page's own width (the window less the navigation) bounds the notes panel.
  useEffect(() => {
    const root = rootRef.current;
    const measure = () => setPageWidth(root?.clientWidth || window.innerWidth);
    measure();
    if (!root || typeof ResizeObserver === "undefined") {
      window.addEventListener("resize", measure);
      return () => window.removeEventListener("resize", measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(root);
    return () => observer.disconnect();
  }, []);
  const shownNotesWidth = clampNotesWidth(notesWidth, pageWidth);

  const onSeparatorKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = notesWidthAfterKey(event, shownNotesWidth, pageWidth);
    if (next === null) return;
    event.preventDefault();
    setNotesWidth(next);
  };

  const onSeparatorDrag = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = shownNotesWidth;
    const move = (moveEvent: MouseEvent) => setNotesWidth(clampNotesWidth(startWidth + (startX - moveEvent.clientX), pageWidth));
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };

  const status = recordingState === "idle" ? t("recording.screenCaptureIdleHint") : ended ? t("recording.sessionEndedNotice") : recordingState === "paused" ? t("recording.paused") : t("recording.nowRecording");
  const reasonKey = saveReasonKey(systemEndReason, capReached);
  const barStyle = toolbar.toolbarPos ? { left: toolbar.toolbarPos.x, top: toolbar.toolbarPos.y } : { left: "50%", bottom: "5%", transform: "translateX(-50%)" };

  return (
    <div ref={rootRef} className="flex h-full min-h-0 w-full flex-col overflow-auto lg:flex-row lg:overflow-hidden" data-testid="screen-recording-view">
      <div ref={toolbar.containerRef} className="relative flex min-w-0 flex-col gap-4 p-4 pb-28 sm:p-6 sm:pb-28 lg:flex-1 lg:overflow-auto">
        <div className="flex flex-col gap-2">
          <Label htmlFor={`${id}-title`}>{t("recording.sessionName")}</Label>
          <Input
            id={`${id}-title`}
            value={title}
            maxLength={MAX_TITLE_LENGTH}
            placeholder={t("recording.enterSessionTitle")}
            onChange={(event) => {
              setTitle(event.target.value.slice(0, MAX_TITLE_LENGTH));
            }}
          />
        </div>
        <p role="status" className="text-sm text-muted-foreground" data-testid="screen-recording-status">
          {status}
        </p>
        <ScreenPreview preview={preview} label={t("recording.previewHint")} />
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
          <figure className="flex flex-col gap-1 rounded-lg border border-border bg-card p-3">
            <figcaption className="text-xs font-medium text-muted-foreground">{t("session.systemAudio")}</figcaption>
            <WaveformVisualiser analyserNode={systemLevels as AnalyserNode | null} muted={!systemAudio || !systemLevels} />
          </figure>
          <figure className="flex flex-col gap-1 rounded-lg border border-border bg-card p-3">
            <figcaption className="text-xs font-medium text-muted-foreground">{t("session.microphone")}</figcaption>
            <WaveformVisualiser analyserNode={micAnalyser} muted={!micEnabled || !micAnalyser} />
          </figure>
        </div>

        <div
          ref={toolbar.toolbarRef}
          role="toolbar"
          aria-label={t("recording.controls")}
          data-testid="screen-recording-controls"
          data-nudge-mode={toolbar.nudgeMode || undefined}
          onMouseDown={toolbar.handleToolbarDragStart}
          className="absolute z-10 flex w-max max-w-[calc(100%-1rem)] flex-wrap items-center justify-center gap-1 rounded-3xl border border-border bg-card px-3 py-1.5 shadow-lg"
          style={barStyle}
        >
          <span data-drag-handle aria-hidden className="cursor-grab px-1 text-muted-foreground select-none">
            ⋮⋮
          </span>
          <span className="flex items-center gap-1.5 px-1 font-mono text-sm tabular-nums" data-testid="screen-recording-time">
            <CircleIcon aria-hidden className={recordingState === "recording" ? "size-3 fill-destructive text-destructive motion-safe:animate-pulse" : "size-3 text-muted-foreground"} />
            <ShownTime source={shownTime} />
          </span>
          <Button
            variant="ghost"
            size="icon"
            disabled={!active}
            aria-label={recordingState === "paused" ? t("recording.resumeRecording") : t("recording.pauseRecording")}
            onClick={() => void toggle()}
          >
            {recordingState === "paused" ? <PlayIcon /> : <PauseIcon />}
          </Button>
          <Button variant="ghost" size="icon" disabled={!active} aria-label={t("recording.discardRecording")} onClick={() => setDiscardOpen(true)}>
            <Trash2Icon />
          </Button>
          <Button variant="ghost" size="icon" disabled={!active} aria-label={t("recording.addBookmark")} onClick={addBookmark}>
            <BookmarkIcon />
          </Button>
          <Button
            variant="ghost"
            size="icon"
            aria-pressed={notesOpen}
            aria-label={notesOpen ? t("recording.hideSessionNotes") : t("recording.showSessionNotes")}
            onClick={() => setNotesOpen((open) => !open)}
          >
            <NotebookPenIcon />
          </Button>
          <Button variant="ghost" size="icon" aria-label={t("recording.recordingSettings")} onClick={() => setSettingsOpen(true)}>
            <SettingsIcon />
          </Button>
          {active ? (
            <Button variant="destructive" size="sm" className="rounded-full" onClick={() => void pauseForFinish()}>
              <SquareIcon aria-hidden />
              {t("recording.finishRecording")}
            </Button>
          ) : (
            <Button size="sm" className="rounded-full" disabled={!engine} onClick={() => void toggle()}>
              <CircleIcon aria-hidden className="fill-current" />
              {t("recording.startRecording")}
            </Button>
          )}
        </div>
      </div>

      {notesOpen && (
        <>
          <div
            role="separator"
            tabIndex={0}
            aria-orientation="vertical"
            aria-label={t("recording.notesPanelResizeHandle")}
            aria-valuemin={NOTES_MIN_WIDTH}
            aria-valuemax={notesMaxWidth(pageWidth)}
            aria-valuenow={shownNotesWidth}
            aria-valuetext={t("recording.notesPanelWidthValue", { width: shownNotesWidth })}
            onKeyDown={onSeparatorKey}
            onMouseDown={onSeparatorDrag}
            className="hidden w-1.5 shrink-0 cursor-col-resize bg-border hover:bg-primary/40 focus-visible:bg-primary focus-visible:outline-none lg:block"
          />
          {/* Beside the recording on wide windows, below it on narrower ones. */}
          <aside
            className="flex min-h-80 shrink-0 flex-col overflow-auto border-t border-border bg-card lg:min-h-0 lg:w-(--notes-width) lg:border-t-0 lg:border-l"
            style={{ "--notes-width": `${shownNotesWidth}px` } as CSSProperties}
            data-testid="screen-recording-notes"
          >
            <NotesTile roomName={props.notesRoom} collaboration={props.collaboration} editable />
          </aside>
        </>
      )}

      <FormDialog
        open={saveOpen}
        onOpenChange={onSaveOpenChange}
        title={t("recording.saveScreenRecording")}
        description={[reasonKey ? t(reasonKey) : null, t("recording.saveRecordingDescription")].filter(Boolean).join(" ")}
        onSubmit={() => void save()}
        submitLabel={t("recording.saveRecording")}
        cancelLabel={t("common.cancel")}
        submitDisabled={trimmedTitle === ""}
        submitDisabledReason={t("recording.titleRequiredToSave")}
        loading={saving}
      >
        <div className="flex flex-col gap-2">
          <Label htmlFor={`${id}-save-title`}>{t("recording.sessionName")}</Label>
          <Input
            id={`${id}-save-title`}
            value={title}
            required
            maxLength={MAX_TITLE_LENGTH}
            autoFocus
            placeholder={t("recording.enterSessionTitle")}
            onChange={(event) => setTitle(event.target.value.slice(0, MAX_TITLE_LENGTH))}
          />
        </div>
        {progress && (
          <ProgressBar
            value={progress.total > 0 ? (progress.current / progress.total) * 100 : null}
            label={t("upload.uploadingPart", { current: progress.current, total: progress.total })}
            valueText={t("upload.uploadingPart", { current: progress.current, total: progress.total })}
          />
        )}
        {saveError && (
          <p role="alert" className="rounded-md bg-destructive/10 px-3 py-2 text-sm text-destructive">
            {t("toast.recordingSaveFailed")}
          </p>
        )}
      </FormDialog>

      <ConfirmDialog
        open={discardOpen}
        onOpenChange={setDiscardOpen}
        title={t("recording.discardConfirmTitle")}
        description={t("recording.discardConfirmDescription")}
        confirmLabel={t("recording.discardConfirmButton")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        onConfirm={() => void discard()}
      />

      <ScreenRecordingSettingsDialog
        open={settingsOpen}
        onOpenChange={setSettingsOpen}
        systemAudio={systemAudio}
        micEnabled={micEnabled}
        selectedDeviceId={mic.selectedDeviceId}
        quality={props.quality}
        devices={mic.devices}
        isActive={active}
        capsResolution={props.captureEngine !== null}
        onApply={applySettings}
      />
    </div>
  );
});

function ShownTime({ source }: { source: PlaybackTimeStore }) {
  return formatDurationSeconds(Math.floor(usePlaybackTimeMs(source) / 1_000));
}
