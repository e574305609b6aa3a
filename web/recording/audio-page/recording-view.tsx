// The audio recording screen: title, panels (notes, captions, slides), the toolbar floating or docked, the
// writing tools over a selection in the notes, the length limit, the silence check, and the save, discard and settings dialogs.
import { useNavigate } from "@tanstack/react-router";
import { HomeIcon } from "lucide-react";
import { useCallback, useEffect, useId, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button, ConfirmDialog, FormDialog, Input, ProgressBar } from "../../app/ui/index.ts";
import { panelSet, TilingView, useContainerSize, type Layout } from "../../session/layout/index.ts";
import { SelectionToolbar, type AiTextToolsApi } from "../../session/ai/index.ts";
import { NotesTile } from "../../session/viewer/notes-tile.tsx";
import type { Editor } from "@tiptap/core";
import { useAudioRecording, type RecoveredAudioSession, type UseAudioRecordingOptions } from "../audio/use-audio-recording.ts";
import { useSlidesConverter, type SlidesConverter } from "../slides/convert-slides.ts";
import { SlidesPanel, type SlidesPanelHandle } from "../slides/slides-panel.tsx";
import { stageBookmark, stagedBookmarkTimestamps } from "../staged-bookmarks.ts";
import { useDraggableToolbar } from "../use-draggable-toolbar.ts";
import { WaveformVisualiser } from "../waveform-visualiser.tsx";
import {
  availableRecordingPanels,
  DOCKED_MIN_WIDTH_PX,
  limitRecordingPanels,
  readRecordingLayout,
  readToolbarDocked,
  RECORDING_MIN_PANE_PERCENT,
  recordingPanelLimit,
  toggleRecordingPanel,
  writeRecordingLayout,
  writeToolbarDocked,
  type RecordingPanel,
} from "./recording-layout.ts";
import { MicrophoneSettingsDialog } from "../settings/microphone-settings-dialog.tsx";
import { RecordingToolbar } from "./recording-toolbar.tsx";
import { CaptionsPanel, useRecordingCaptions } from "./captions-panel.tsx";
import { SilenceWatch, formatSaveDuration, LengthLimit, MAX_TITLE_LENGTH } from "./recording-rules.ts";

export interface FinishExtras {
  bookmarkTimestamps: number[];
  supplementaryFiles: File[];
}

export interface RecordingViewProps extends UseAudioRecordingOptions {
  localSessionId: string;
  initialTitle: string;
  recoveredSession: RecoveredAudioSession | null;
  onFinish(title: string, blob: Blob, durationMs: number, localSessionId: string, onProgress: (current: number, total: number) => void, extras: FinishExtras): Promise<void>;
  onDiscard(): void;
  collaboration?: { serverUrl: string; userName: string };
  onConvertSlides?: SlidesConverter;
  /** A token for the speech-to-text service; without it the page offers no live captions. */
  onGetLiveCaptionToken?: () => Promise<string>;
  /** The AI writing tools offered over a selection in the notes. */
  aiTools?: Pick<AiTextToolsApi, "define" | "simplify" | "rewrite" | "proofread">;
  saveLocked: boolean;
  onDiscardConfirmOpen?(): void;
}

const SILENCE_CHECK_MS = 1_000;
const SILENCE_TOAST_MS = 8_000;
const COMPACT_WIDTH_PX = 800;
const NO_VISUALISER_WIDTH_PX = 450;

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

export function RecordingView(props: RecordingViewProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const recorder = useAudioRecording(props);
  const { recordingState, elapsedSeconds, handleToggleRecording } = recorder;
  const [title, setTitle] = useState(props.initialTitle);
  const [saveOpen, setSaveOpen] = useState(props.recoveredSession !== null);
  const [saving, setSaving] = useState(false);
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [discardOpen, setDiscardOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [docked, setDocked] = useState(readToolbarDocked);
  const windowWidth = useWindowWidth();
  const titleId = useId();
  const slides = useSlidesConverter(props.onConvertSlides);
  const slidesRef = useRef<SlidesPanelHandle>(null);
  const panelsRef = useRef<HTMLDivElement>(null);
  const notesEditor = useRef<Editor | null>(null);
  const size = useContainerSize(panelsRef);
  const drag = useDraggableToolbar({ floating: !(docked && windowWidth > DOCKED_MIN_WIDTH_PX) });

  useEffect(() => recorder.syncTitle(title), [title, recorder]);
  const captioning = useRecordingCaptions({ recordingState, elapsedSeconds, microphoneDeviceId: recorder.selectedDeviceId || null, getToken: props.onGetLiveCaptionToken });

  // ---- panels ----
  const available = useMemo(() => availableRecordingPanels({ slides: Boolean(props.onConvertSlides), captions: Boolean(props.onGetLiveCaptionToken) }), [props.onConvertSlides, props.onGetLiveCaptionToken]);
  const limit = recordingPanelLimit(windowWidth);
  const [layout, setLayoutState] = useState<Layout>(() => limitRecordingPanels(readRecordingLayout(available), recordingPanelLimit(window.innerWidth)));
  const setLayout = useCallback((next: Layout) => {
    setLayoutState(next);
    writeRecordingLayout(next);
  }, []);
  useEffect(() => {
    const limited = limitRecordingPanels(layout, limit);
    if (limited !== layout && panelSet(limited).size !== panelSet(layout).size) setLayout(limited);
  }, [layout, limit, setLayout]);
  const openPanels = panelSet(layout);
  const togglePanel = (panel: RecordingPanel) => setLayout(toggleRecordingPanel(layout, panel, available, limit, size.width, size.height));

  // ---- the length limit and the silence check ----
  const lengthLimit = useRef(new LengthLimit());
  useEffect(() => {
    if (recordingState !== "recording") return;
    const step = lengthLimit.current.check(elapsedSeconds);
    if (step === "warn") toast.warning(t("toast.recordingFiveMinutesRemaining"));
    if (step === "stop") {
      handleToggleRecording();
      setSaveOpen(true);
      toast.warning(t("toast.recordingMaxLengthReached"));
    }
  }, [elapsedSeconds, recordingState, handleToggleRecording, t]);

  const { analyserNode } = recorder;
  useEffect(() => {
    if (recordingState !== "recording" || !analyserNode) return;
    const watch = new SilenceWatch();
    const bytes = new Uint8Array(analyserNode.fftSize);
    const timer = setInterval(() => {
      if (document.hidden) return watch.forget();
      analyserNode.getByteTimeDomainData(bytes);
      if (watch.sample(bytes, Date.now())) toast.warning(t("recording.silenceWarning"), { duration: SILENCE_TOAST_MS });
    }, SILENCE_CHECK_MS);
    return () => clearInterval(timer);
  }, [recordingState, analyserNode, t]);

  // ---- actions ----
  const replaceNotesSelection = (text: string) => {
    const editor = notesEditor.current;
    // A text node: the answer goes in as literal characters, never parsed as markup.
    if (editor && !editor.isDestroyed && text !== "") editor.chain().focus().insertContent({ type: "text", text }).run();
  };
  const finish = () => {
    if (recordingState === "recording") handleToggleRecording();
    setSaveOpen(true);
  };
  const bookmark = () => {
    stageBookmark(props.localSessionId, elapsedSeconds);
    toast.success(t("session.bookmarkAdded"));
  };
  const save = async () => {
    setSaving(true);
    try {
      const finalised = await recorder.finaliseRecording();
      await props.onFinish(
        title.trim() || "Untitled session",
        finalised.audioBlob,
        finalised.durationMs,
        props.localSessionId,
        (current, total) => setProgress({ current, total }),
        { bookmarkTimestamps: stagedBookmarkTimestamps(props.localSessionId), supplementaryFiles: slides.file ? [slides.file] : [] },
      );
    } finally {
      recorder.cleanup();
      setSaving(false);
      setProgress(null);
      setSaveOpen(false);
    }
  };

  const dockedHere = docked && windowWidth > DOCKED_MIN_WIDTH_PX;
  const compact = windowWidth <= COMPACT_WIDTH_PX;
  const toolbarProps = {
    state: recordingState,
    elapsedSeconds,
    openPanels,
    availablePanels: available,
    saveLocked: props.saveLocked,
    canRecord: recorder.analyserNode !== null && props.recoveredSession === null,
    onToggleRecording: handleToggleRecording,
    onDiscard: () => {
      setDiscardOpen(true);
      props.onDiscardConfirmOpen?.();
    },
    onBookmark: bookmark,
    onTogglePanel: togglePanel,
    onSettings: () => setSettingsOpen(true),
    onFinish: finish,
  };
  const visualiser = <WaveformVisualiser analyserNode={analyserNode} muted={recordingState !== "recording"} className="h-8 w-32" />;
  const titleOf = (panel: string) => (panel === "slides" ? t("recording.slides") : panel === "captions" ? t("guestCaption.liveCaption") : t("session.personalNotes"));

  const percent = progress ? Math.round((progress.current / Math.max(1, progress.total)) * 100) : 0;
  const partLine = progress ? (progress.current >= progress.total ? "Finalizing..." : `Uploading part ${progress.current + 1} of ${progress.total}`) : null;

  return (
    <div className="flex h-full min-h-0 flex-col" data-slot="record-page" data-microphone={recorder.microphoneStatus} data-monitor={recorder.analyserNode ? "open" : "closed"}>
      <header className="flex flex-wrap items-center gap-3 border-b border-border px-4 py-2">
        <Button type="button" variant="ghost" size="icon" aria-label={t("nav.home")} onClick={() => void navigate({ to: "/dashboard" })}>
          <HomeIcon />
        </Button>
        <div className="group relative min-w-0 flex-1">
          <label htmlFor={titleId} className="sr-only">
            {t("recording.sessionName")}
          </label>
          <Input
            id={titleId}
            value={title}
            placeholder={t("recording.enterSessionTitle")}
            className="peer border-transparent bg-transparent text-lg font-semibold"
            onChange={(event) => event.target.value.length <= MAX_TITLE_LENGTH && setTitle(event.target.value)}
          />
          <span className="pointer-events-none absolute top-1/2 right-2 hidden -translate-y-1/2 text-xs text-muted-foreground group-hover:block peer-focus:block">
            {String(title.length).padStart(2, "0")}/{MAX_TITLE_LENGTH}
          </span>
        </div>
        {dockedHere && <RecordingToolbar variant="docked" visualiser={visualiser} {...toolbarProps} />}
      </header>
      <div ref={drag.containerRef} className="relative min-h-0 flex-1">
        <div ref={panelsRef} className="absolute inset-0">
          {layout === null ? (
            <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center">
              <p className="font-medium">{t("session.allPanelsClosed")}</p>
              <p className="text-sm text-muted-foreground">{t("session.selectPanelsToShow")}</p>
              <div className="flex gap-2">
                {available.map((panel) => (
                  <Button key={panel} type="button" variant="outline" onClick={() => togglePanel(panel)}>
                    {titleOf(panel)}
                  </Button>
                ))}
              </div>
            </div>
          ) : (
            <TilingView
              layout={layout}
              onLayoutChange={setLayout}
              width={size.width}
              height={size.height}
              minPanePercent={RECORDING_MIN_PANE_PERCENT}
              titleOf={titleOf}
              bodyAttributes={(panel): Record<string, string> => (panel === "notes" ? { "data-surface": "personal-notes" } : {})}
              renderTile={(panel) =>
                panel === "slides" ? (
                  <SlidesPanel ref={slidesRef} status={slides.status} pdfUrl={slides.pdfUrl} fileName={slides.fileName} onPickFile={(file) => void slides.convertFile(file)} />
                ) : panel === "captions" ? (
                  <CaptionsPanel captioning={captioning} recordingState={recordingState} elapsedSeconds={elapsedSeconds} />
                ) : (
                  <NotesTile roomName={props.localSessionId} collaboration={props.collaboration} editable onEditorReady={(editor) => (notesEditor.current = editor)} />
                )
              }
            />
          )}
          <SelectionToolbar
            containerRef={panelsRef}
            onDefine={props.aiTools?.define}
            onSimplify={props.aiTools?.simplify}
            onRewrite={props.aiTools?.rewrite}
            onProofread={props.aiTools?.proofread}
            onReplaceSelection={replaceNotesSelection}
          />
        </div>
        {!dockedHere && (
          <div
            ref={drag.toolbarRef}
            onMouseDown={drag.handleToolbarDragStart}
            className="absolute z-30 flex w-max max-w-[calc(100%-1rem)] flex-col items-center gap-1"
            style={drag.toolbarPos ? { left: drag.toolbarPos.x, top: drag.toolbarPos.y } : { left: "50%", bottom: "15%", transform: "translateX(-50%)" }}
          >
            {windowWidth > NO_VISUALISER_WIDTH_PX && visualiser}
            <RecordingToolbar variant="floating" compact={compact} {...toolbarProps} />
          </div>
        )}
      </div>

      <FormDialog
        open={saveOpen}
        onOpenChange={(open) => !saving && setSaveOpen(open)}
        loading={saving}
        title={t("recording.saveRecording")}
        description="Please provide a title for your recording. It will be securely saved in your Vantrel account."
        submitLabel="Save"
        loadingLabel="Uploading…"
        cancelLabel={t("common.cancel")}
        submitDisabled={title.trim() === ""}
        submitDisabledReason={t("recording.titleRequiredToSave")}
        onSubmit={() => void save()}
      >
        <div className="flex flex-col gap-2">
          <Input aria-label={t("recording.sessionName")} value={title} placeholder={t("dashboard.newSession")} disabled={saving} onChange={(event) => event.target.value.length <= MAX_TITLE_LENGTH && setTitle(event.target.value)} autoFocus />
          <span className="text-xs text-muted-foreground">
            {title.length} / {MAX_TITLE_LENGTH} characters
          </span>
          <p className="text-sm" data-slot="save-duration">
            {formatSaveDuration(elapsedSeconds)}
          </p>
          {saving && progress && (
            <div className="flex flex-col gap-1">
              <p className="text-sm text-muted-foreground">{t("recording.uploadingKeepAppOpen")}</p>
              <ProgressBar value={percent} label={t("recovery.uploadProgress")} />
              <p className="text-sm" aria-live="polite">
                {partLine}
              </p>
            </div>
          )}
        </div>
      </FormDialog>

      <ConfirmDialog
        open={discardOpen}
        onOpenChange={(open) => setDiscardOpen(open)}
        dismissalLocked={props.saveLocked}
        title={t("recording.discardConfirmTitle")}
        description={t("recording.discardConfirmDescription")}
        confirmLabel={t("recording.discardConfirmButton")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        contentAttributes={{ "data-tour": "discard-confirm-dialog" }}
        confirmAttributes={{ "data-tour": "discard-confirm-button" }}
        onConfirm={() => {
          setDiscardOpen(false);
          recorder.handleDiscard();
          props.onDiscard();
        }}
      />

      <MicrophoneSettingsDialog
        open={settingsOpen}
        onOpenChange={setSettingsOpen}
        devices={recorder.devices}
        selectedDeviceId={recorder.selectedDeviceId}
        onDeviceChange={recorder.handleDeviceChange}
        deviceChangeDisabled={recordingState !== "idle"}
        controlBarPosition={{
          value: docked ? "docked" : "floating",
          onChange: (position) => {
            const next = position === "docked";
            setDocked(next);
            writeToolbarDocked(next);
            if (next) drag.setNudgeMode(false);
          },
        }}
      />
    </div>
  );
}
