// The captioner's live page: records the room's microphone, runs live speech-to-text into the
// shared caption document, takes corrections, tags and guest chat, and at the end submits the
// recording as the session's instant recording.
import { useBlocker, useNavigate } from "@tanstack/react-router";
import { PauseIcon, PlayIcon, SquareIcon, TagIcon } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { appConfig } from "../../app/core/app-config.ts";
import { createLogger } from "../../app/core/logger.ts";
import { announce } from "../../app/feedback/index.ts";
import type { NoteTakerInfo } from "../../app/records/note-taker.ts";
import { getNoteTakerInfo } from "../../app/sessions/note-taker-api.ts";
import { loadCaptionSession } from "./caption-session.ts";
import { writeLocal } from "../../app/services/safe-storage.ts";
import { useOnboardingStore } from "../../app/stores/onboarding-store.ts";
import {
  Button,
  ConfirmDialog,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  ProgressBar,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  TooltipProvider,
} from "../../app/ui/index.ts";
import { WaveformVisualiser } from "../../recording/waveform-visualiser.tsx";
import { useAudioInputDevices } from "../../recording/audio/use-audio-input-devices.ts";
import { microphoneLabel } from "../../recording/audio/preferred-input-device.ts";
import { saveBlob } from "../../session/export/index.ts";
import {
  CAPTION_FRAGMENT,
  CaptionEditor,
  hasCaptionContent,
  setPartialLine,
  markSessionEnded,
  partialLineSource,
  useAllChatMessages,
  useCaptionDocument,
  useCaptionerHeartbeat,
  useGuestRegistry,
  type CaptionEditorHandle,
} from "../document/index.ts";
import { fetchLiveCaptioningToken, useLiveCaptioning, type CaptionBlock } from "../stt/index.ts";
import {
  AUTO_LANGUAGE,
  CAPTION_TAGS,
  CAPTIONER_KEYS,
  detailsLine,
  formatElapsed,
  guestLink,
  hasScheduledEndPassed,
  hotkeyOf,
  readAutoScroll,
  readCaptionSize,
  readLanguageCode,
  recordingTitle,
  sizeCss,
  SPEECH_LANGUAGES,
  TAG_GROUPS,
  tagForKey,
  type CaptionDisplay,
} from "./caption-tables.ts";
import { CaptionSettings, ChatButton, CopyLinkButton, DownloadMenu, Hint, PresentationView } from "./caption-widgets.tsx";
import { CaptionerChatPanel, useUnreadSince } from "./chat-panel.tsx";
import { defaultSubmitDependencies, retryRecording, submitRecording, SubmitError, type HeldRecording, type SubmitDependencies } from "./captioner-submit.ts";
import { useCaptionerRecorder, type RecorderEnvironment } from "./use-captioner-recorder.ts";

const log = createLogger("CaptionerPage");

export type CaptionState = "idle" | "running" | "paused";

/** The toast of a microphone that would not open. */
export function micErrorKey(error: unknown): string {
  const name = error instanceof Error || (typeof error === "object" && error !== null) ? String((error as { name?: unknown }).name ?? "") : "";
  if (name === "NotFoundError") return "toast.micNotFound";
  if (name === "OverconstrainedError" || name === "NotReadableError") return "toast.micUnavailable";
  return "toast.micPermissionDenied";
}

/** Whether the caption document has text, kept current. */
function useDocumentHasContent(doc: ReturnType<typeof useCaptionDocument>["doc"]): boolean {
  const [has, setHas] = useState(() => hasCaptionContent(doc.getXmlFragment(CAPTION_FRAGMENT)));
  useEffect(() => {
    const fragment = doc.getXmlFragment(CAPTION_FRAGMENT);
    const update = () => setHas(hasCaptionContent(fragment));
    fragment.observeDeep(update);
    update();
    return () => fragment.unobserveDeep(update);
  }, [doc]);
  return has;
}

/** Re-renders every second while `on`, and when the page becomes visible again. */
function useSecondTicker(on: boolean): void {
  const [, tick] = useState(0);
  useEffect(() => {
    if (!on) return;
    const update = () => tick((n) => n + 1);
    const timer = setInterval(update, 1_000);
    document.addEventListener("visibilitychange", update);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", update);
    };
  }, [on]);
}

export interface CaptionerPageProps {
  sessionId: string;
  /** Test seams. */
  recorderEnvironment?: RecorderEnvironment;
  submitDependencies?: SubmitDependencies;
}

export function CaptionerPage({ sessionId, recorderEnvironment, submitDependencies = defaultSubmitDependencies }: CaptionerPageProps) {
  const navigate = useNavigate();
  const [checked, setChecked] = useState(false);
  const [info, setInfo] = useState<NoteTakerInfo | null>(null);

  useEffect(() => {
    let live = true;
    void getNoteTakerInfo(sessionId).then((found) => live && setInfo(found));
    loadCaptionSession(sessionId)
      .then((session) => {
        if (!live) return;
        if (session?.instantUploadId) void navigate({ to: "/captioner/$sessionId/review", params: { sessionId }, replace: true });
        else setChecked(true);
      })
      .catch((error: unknown) => {
        log.warn("Failed to load the session", error);
        if (live) setChecked(true);
      });
    return () => {
      live = false;
    };
  }, [sessionId, navigate]);

  if (!checked) return null;
  return <LiveCaptioner sessionId={sessionId} info={info} recorderEnvironment={recorderEnvironment} submitDependencies={submitDependencies} />;
}

function LiveCaptioner({ sessionId, info, recorderEnvironment, submitDependencies }: { sessionId: string; info: NoteTakerInfo | null; recorderEnvironment?: RecorderEnvironment; submitDependencies: SubmitDependencies }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { doc, isConnected } = useCaptionDocument(appConfig.collabServerUrl, sessionId, "captioner");
  useCaptionerHeartbeat(doc);
  const hasContent = useDocumentHasContent(doc);
  const recorder = useCaptionerRecorder(recorderEnvironment);
  const editor = useRef<CaptionEditorHandle | null>(null);
  const queued = useRef<string[]>([]);
  // The partial line goes straight into the document, where the editor draws it: it changes ten
  // times a second and must not re-render the page.
  const partialRef = useRef("");

  const [captionState, setCaptionState] = useState<CaptionState>("idle");
  const [starting, setStarting] = useState(false);
  const [endOpen, setEndOpen] = useState(false);
  const [isSubmitting, setSubmitting] = useState(false);
  const [uploadError, setUploadError] = useState(false);
  const [progress, setProgress] = useState({ current: 0, total: 0 });
  const [held, setHeld] = useState<HeldRecording | null>(null);
  const [languageCode, setLanguageCode] = useState(readLanguageCode);
  const [display, setDisplay] = useState<CaptionDisplay>(() => ({
    size: readCaptionSize(CAPTIONER_KEYS.size),
    autoScroll: readAutoScroll(CAPTIONER_KEYS.autoScroll),
    colour: "default",
    font: "default",
    bold: false,
  }));
  const [chatOpen, setChatOpen] = useState(false);
  const [presenting, setPresenting] = useState(false);
  const tourRunning = useOnboardingStore((state) => state.running);
  const idle = captionState === "idle";
  const mics = useAudioInputDevices({ enabled: idle && !isSubmitting && !uploadError });
  const guests = useGuestRegistry(doc).length;
  const { allMessages } = useAllChatMessages(doc);
  const unread = useUnreadSince(allMessages.length, chatOpen);

  const appendText = useCallback((text: string) => {
    const handle = editor.current;
    if (!handle) {
      queued.current.push(text);
      return;
    }
    for (const waiting of queued.current.splice(0)) handle.appendText(waiting);
    handle.appendText(text);
  }, []);

  const captioning = useLiveCaptioning({
    recordingState: captionState === "running" || starting ? "recording" : "paused",
    microphoneDeviceId: mics.selectedDeviceId || null,
    getToken: fetchLiveCaptioningToken,
    languageCode: languageCode || null,
    onCommit: (block: CaptionBlock) => {
      appendText(block.text);
      setPartialLine(doc, "");
    },
    onPartial: (text) => {
      partialRef.current = text;
      setPartialLine(doc, text);
    },
    getElapsedSeconds: () => Math.floor(recorder.elapsedMs() / 1000),
  });
  const { liveCaptionActive: active, liveCaptionConnecting: connecting } = captioning;
  const partialSource = partialLineSource(doc);

  // Guests see the partial line only while captioning runs.
  useEffect(() => {
    if (!active) setPartialLine(doc, "");
  }, [doc, active]);

  // A pause keeps the pending partial line as a final paragraph.
  const keepPendingPartial = useCallback(() => {
    const pending = partialRef.current;
    partialRef.current = "";
    if (pending.trim() !== "") appendText(pending);
    setPartialLine(doc, "");
  }, [appendText, doc]);

  // Captioning that ends by itself (a service error, a dropped connection) pauses like Pause: the
  // recording so far and the pending line are kept, and Resume starts captioning again.
  useEffect(() => {
    if (captionState === "running" && !active && !connecting && !starting && !isSubmitting) {
      keepPendingPartial();
      recorder.pause();
      setCaptionState("paused");
    }
  }, [captionState, active, connecting, starting, isSubmitting, recorder, keepPendingPartial]);

  useSecondTicker(captionState === "running");
  const elapsedSeconds = idle ? 0 : Math.floor(recorder.elapsedMs() / 1000);

  const expired = hasScheduledEndPassed(info?.end_time, Date.now());
  const startRefusal = expired && hasContent ? t("captioner.startDisabledExpired") : mics.status === "loading" ? t("recording.inputDeviceLoading") : null;

  const start = async () => {
    if (!idle || starting || connecting || startRefusal) return;
    try {
      await recorder.start(mics.selectedDeviceId || undefined);
    } catch (error) {
      toast.error(t(micErrorKey(error)));
      return;
    }
    setStarting(true);
    const started = await captioning.toggleLiveCaption();
    setStarting(false);
    if (!started) {
      await recorder.stop();
      return;
    }
    setCaptionState("running");
  };

  const pause = () => {
    if (captionState !== "running") return;
    keepPendingPartial();
    recorder.pause();
    setCaptionState("paused");
  };

  const resume = async () => {
    if (captionState !== "paused" || starting) return;
    recorder.resume();
    setStarting(true);
    const started = await captioning.toggleLiveCaption();
    setStarting(false);
    if (!started) {
      recorder.pause();
      return;
    }
    setCaptionState("running");
  };

  // Tags by hotkey, only while running.
  useEffect(() => {
    if (captionState !== "running" || tourRunning) return;
    const onKey = (event: KeyboardEvent) => {
      const tag = tagForKey(event);
      if (!tag) return;
      event.preventDefault();
      appendText(tag.label);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [captionState, tourRunning, appendText]);

  // The microphone list's state, told to screen readers once per distinct text.
  const announced = useRef<string | null>(null);
  useEffect(() => {
    if (!idle || mics.status === "loading" || mics.devices.length > 0) return;
    const text = mics.status === "unavailable" ? t("recording.inputDeviceUnavailable") : t("recording.noMicrophoneFound");
    if (announced.current === text) return;
    announced.current = text;
    announce(text, "polite");
  }, [idle, mics.status, mics.devices.length, t]);

  const goToDashboard = () => void navigate({ to: "/notetaker-dashboard" });

  const onProgress = (current: number, total: number) => setProgress({ current, total });

  const submit = async () => {
    setSubmitting(true);
    setUploadError(false);
    setProgress({ current: 0, total: 0 });
    markSessionEnded(doc);
    setPartialLine(doc, "");
    const recording = await recorder.stop();
    setCaptionState("idle");
    setEndOpen(false);
    try {
      if (recording && recording.audioBlob.size > 0) {
        await submitRecording(submitDependencies, sessionId, recordingTitle(info?.name, new Date()), recording, onProgress);
      }
      setSubmitting(false);
      goToDashboard();
    } catch (error) {
      log.error("[captioner] Submit failed:", error instanceof SubmitError ? error.cause : error);
      if (error instanceof SubmitError) setHeld(error.held);
      setSubmitting(false);
      setUploadError(true);
    }
  };

  const retry = async () => {
    setSubmitting(true);
    setUploadError(false);
    setProgress({ current: 0, total: 0 });
    try {
      await retryRecording(submitDependencies, sessionId, held, onProgress);
      setSubmitting(false);
      goToDashboard();
    } catch (error) {
      log.error("[captioner] Retry upload failed:", error);
      setSubmitting(false);
      setUploadError(true);
    }
  };

  const blocker = useBlocker({
    shouldBlockFn: ({ next }) => captionState !== "idle" && !next.pathname.startsWith(`/captioner/${sessionId}/review`),
    enableBeforeUnload: () => captionState !== "idle",
    withResolver: true,
  });

  const changeDisplay = (next: CaptionDisplay) => {
    setDisplay(next);
    writeLocal(CAPTIONER_KEYS.size, next.size);
    writeLocal(CAPTIONER_KEYS.autoScroll, String(next.autoScroll));
  };
  const changeLanguage = (value: string) => {
    const code = value === AUTO_LANGUAGE ? "" : value;
    setLanguageCode(code);
    writeLocal(CAPTIONER_KEYS.language, code);
  };

  const title = info?.name?.trim() || t("captioner.title");
  const details = useMemo(() => detailsLine(info, title), [info, title]);
  const link = guestLink(sessionId, appConfig.webBaseUrl);
  const recordingActive = captionState !== "idle";

  return (
    <TooltipProvider>
      <div className="flex h-full min-h-0 flex-col">
        <header className="flex flex-wrap items-center gap-2 border-b border-border px-4 py-2">
          <div className="min-w-0 flex-1">
            <h1 className="truncate font-heading text-lg font-semibold">{title}</h1>
            <p className="truncate text-sm text-muted-foreground" data-testid="details-line">{details}</p>
          </div>
          <span className="text-sm text-muted-foreground" role="status">
            {isConnected ? t("captioner.statusSyncing") : t("captioner.statusOffline")}
          </span>
          <CopyLinkButton link={link} />
          <DownloadMenu getHtml={() => editor.current?.getHTML()} sessionId={sessionId} label={t("captioner.downloadTranscript")} />
          <ChatButton open={chatOpen} unread={unread} label={chatOpen ? t("captioner.closeChat") : t("captioner.openChat")} onToggle={() => setChatOpen((open) => !open)} />
          <CaptionSettings display={display} onChange={changeDisplay} onPresent={() => setPresenting(true)} />
        </header>
        <div className="flex min-h-0 flex-1">
          <main className="flex min-h-0 min-w-0 flex-1 flex-col gap-2 p-3">
            <p className="text-xs text-muted-foreground">{t("recording.captionsMicOnlyNote")}</p>
            {!isConnected && <p className="text-sm text-muted-foreground">{t("captioner.connectingToCaption")}</p>}
            <div className="flex min-h-0 flex-1 flex-col rounded-md border border-border" data-testid="captioner-editor">
              <CaptionEditor
                doc={doc}
                partialSource={partialSource}
                onPartialChange={() => {
                  if (display.autoScroll) editor.current?.scrollToBottom();
                }}
                fontSize={sizeCss(display.size)}
                ref={(handle) => {
                  editor.current = handle;
                  if (handle) for (const waiting of queued.current.splice(0)) handle.appendText(waiting);
                }}
                onUpdate={() => {
                  if (display.autoScroll) editor.current?.scrollToBottom();
                }}
              />
            </div>
            <WaveformVisualiser analyserNode={captionState === "running" ? recorder.analyser : null} className="h-12 w-full" />
            <div className="flex flex-wrap items-center gap-2" role="group" aria-label={t("captioner.title")}>
              {idle ? (
                <>
                  <Select value={mics.selectedDeviceId || undefined} onValueChange={mics.selectDevice} disabled={mics.devices.length === 0}>
                    <SelectTrigger className="w-56" aria-label={t("recording.inputDevice")}>
                      <SelectValue placeholder={mics.status === "loading" ? t("recording.inputDeviceLoading") : t("recording.noMicrophoneFound")} />
                    </SelectTrigger>
                    <SelectContent>
                      {mics.devices.map((device) => (
                        <SelectItem key={device.deviceId} value={device.deviceId}>
                          {microphoneLabel(device, t)}
                        </SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                  <Select value={languageCode || AUTO_LANGUAGE} onValueChange={changeLanguage}>
                    <SelectTrigger className="w-44" aria-label={t("captioner.speechLanguageLabel")}>
                      <SelectValue />
                    </SelectTrigger>
                    <SelectContent>
                      {SPEECH_LANGUAGES.map((language) => (
                        <SelectItem key={language.code || AUTO_LANGUAGE} value={language.code || AUTO_LANGUAGE}>
                          {language.label}
                        </SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                  <Hint label={startRefusal ?? t("captioner.startTooltip")}>
                    <Button type="button" aria-disabled={startRefusal ? true : undefined} aria-describedby={startRefusal ? "captioner-start-refusal" : undefined} onClick={() => void start()}>
                      <PlayIcon />
                      {connecting || starting ? t("captioner.connecting") : t("captioner.startCaptioning")}
                    </Button>
                  </Hint>
                  {startRefusal && (
                    <span id="captioner-start-refusal" className="text-sm text-muted-foreground">
                      {startRefusal}
                    </span>
                  )}
                </>
              ) : (
                <>
                  <span className="font-mono tabular-nums" data-testid="elapsed">
                    {formatElapsed(elapsedSeconds)}
                  </span>
                  {captionState === "running" ? (
                    <Hint label={t("captioner.pauseTooltip")}>
                      <Button type="button" variant="outline" onClick={pause}>
                        <PauseIcon />
                        {t("captioner.pause")}
                      </Button>
                    </Hint>
                  ) : (
                    <Hint label={t("captioner.resumeTooltip")}>
                      <Button type="button" variant="outline" onClick={() => void resume()}>
                        <PlayIcon />
                        {starting ? t("captioner.connecting") : t("captioner.resume")}
                      </Button>
                    </Hint>
                  )}
                  <Hint label={t("captioner.endSessionTooltip")}>
                    <Button
                      type="button"
                      variant="destructive"
                      onClick={() => {
                        setPartialLine(doc, "");
                        setEndOpen(true);
                      }}
                    >
                      <SquareIcon />
                      {t("captioner.endSession")}
                    </Button>
                  </Hint>
                  {captionState === "running" && <TagMenu onTag={appendText} />}
                  {captionState === "paused" && <span className="text-sm text-muted-foreground">{t("captioner.sessionPausedNote")}</span>}
                </>
              )}
              {guests > 0 && <span className="ml-auto text-sm text-muted-foreground">{t("captioner.guestsViewing", { count: guests })}</span>}
            </div>
          </main>
          {chatOpen && !presenting && <CaptionerChatPanel doc={doc} ended={false} onClose={() => setChatOpen(false)} />}
        </div>
        {presenting && (
          <PresentationView
            doc={doc}
            title={title}
            partialSource={partialSource}
            tourRunning={tourRunning}
            exitLabel={t("captioner.exitPresentationMode")}
            exitTooltip={t("captioner.exitPresentationModeTooltip")}
            onExit={() => setPresenting(false)}
          />
        )}
        <Dialog open={endOpen} onOpenChange={setEndOpen}>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>{t("captioner.endSessionTitle")}</DialogTitle>
              <DialogDescription>{recordingActive ? t("captioner.endSessionBodyActive") : t("captioner.endSessionBodyDone")}</DialogDescription>
            </DialogHeader>
            <DialogFooter className="flex-wrap gap-2">
              {recordingActive && (
                <Button type="button" variant="outline" onClick={() => setEndOpen(false)}>
                  {t("captioner.continueCaptioning")}
                </Button>
              )}
              <DownloadMenu getHtml={() => editor.current?.getHTML()} sessionId={sessionId} label={t("captioner.downloadTranscript")} />
              <Button type="button" onClick={() => void submit()}>
                {t("captioner.submitRecording")}
              </Button>
            </DialogFooter>
          </DialogContent>
        </Dialog>
        {(isSubmitting || uploadError) && (
          <UploadOverlay
            submitting={isSubmitting}
            progress={progress}
            held={held}
            onRetry={() => void retry()}
            downloadTranscript={<DownloadMenu getHtml={() => editor.current?.getHTML()} sessionId={sessionId} label={t("captioner.downloadTranscript")} />}
          />
        )}
        <ConfirmDialog
          open={blocker.status === "blocked"}
          onOpenChange={(open) => {
            if (!open) blocker.reset?.();
          }}
          title={t("captioner.leaveSessionTitle")}
          description={t("captioner.leaveSessionBody")}
          cancelLabel={t("captioner.stay")}
          confirmLabel={t("captioner.leaveAnyway")}
          confirmVariant="destructive"
          onConfirm={() => blocker.proceed?.()}
        />
      </div>
    </TooltipProvider>
  );
}

export function TagMenu({ onTag }: { onTag: (label: string) => void }) {
  const { t } = useTranslation();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button type="button" variant="outline" aria-label={t("captioner.insertTagAriaLabel")}>
          <TagIcon />
          {t("captioner.insertTagLabel")}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start">
        {TAG_GROUPS.map((group, index) => (
          <div key={group}>
            {index > 0 && <DropdownMenuSeparator />}
            <DropdownMenuLabel>{group}</DropdownMenuLabel>
            {CAPTION_TAGS.filter((tag) => tag.group === group).map((tag) => (
              <DropdownMenuItem key={tag.key} onSelect={() => onTag(tag.label)}>
                <span className="flex-1">{tag.label}</span>
                <kbd className="text-xs text-muted-foreground">{hotkeyOf(tag)}</kbd>
              </DropdownMenuItem>
            ))}
          </div>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function UploadOverlay({ submitting, progress, held, onRetry, downloadTranscript }: { submitting: boolean; progress: { current: number; total: number }; held: HeldRecording | null; onRetry: () => void; downloadTranscript: React.ReactNode }) {
  const { t } = useTranslation();
  const percent = progress.total > 0 ? Math.round((progress.current / progress.total) * 100) : 0;
  const line = progress.total === 0 ? t("captioner.uploadingStarting") : progress.current === progress.total ? t("captioner.uploadingFinalising") : t("captioner.uploadingPart", progress);
  // Only a cached recording survives this page; otherwise say so and offer the audio itself.
  const kept = held === null || held.cached;
  return (
    <div role="dialog" aria-modal="true" aria-labelledby="captioner-upload-title" className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4">
      <div className="flex w-full max-w-md flex-col gap-3 rounded-lg border border-border bg-background p-5 shadow-lg">
        {submitting ? (
          <>
            <h2 id="captioner-upload-title" className="font-heading text-lg font-semibold">{t("captioner.uploadingTitle")}</h2>
            <p className="text-sm text-muted-foreground">{t("captioner.uploadingBody")}</p>
            <ProgressBar value={percent} label={t("captioner.uploadingTitle")} />
            <p className="text-sm" role="status">{line}</p>
          </>
        ) : (
          <>
            <h2 id="captioner-upload-title" className="font-heading text-lg font-semibold">{t("captioner.uploadFailedTitle")}</h2>
            <p className="text-sm text-muted-foreground">{kept ? t("captioner.uploadFailedBody") : t("recording.sessionEndedNotice")}</p>
            <div className="flex flex-wrap gap-2">
              <Button type="button" onClick={onRetry}>
                {t("captioner.retryUpload")}
              </Button>
              {held && !held.cached && (
                <Button type="button" variant="outline" onClick={() => void saveBlob(held.recording.audioBlob, `captioner-session.${held.recording.mimeType.startsWith("audio/mp4") ? "m4a" : "webm"}`)}>
                  {t("recording.saveRecording")}
                </Button>
              )}
              {downloadTranscript}
            </div>
          </>
        )}
      </div>
    </div>
  );
}
