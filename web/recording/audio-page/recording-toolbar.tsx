// The controls of the audio recording page, floating over the panels or docked in the header.
import { BookmarkIcon, CaptionsIcon, CheckIcon, CircleIcon, GripVerticalIcon, NotebookPenIcon, PauseIcon, PlayIcon, PresentationIcon, SettingsIcon, Trash2Icon } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button, cn, formatDurationSeconds, Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";
import type { AudioRecordingState } from "../audio/use-audio-recording.ts";
import type { RecordingPanel } from "./recording-layout.ts";

export interface RecordingToolbarProps {
  variant: "floating" | "docked";
  compact?: boolean;
  state: AudioRecordingState;
  elapsedSeconds: number;
  visualiser?: ReactNode;
  openPanels: ReadonlySet<string>;
  availablePanels: readonly RecordingPanel[];
  saveLocked: boolean;
  /** False until the microphone is open (or for a restored recording, which cannot go on). */
  canRecord: boolean;
  onToggleRecording(): void;
  onDiscard(): void;
  onBookmark(): void;
  onTogglePanel(panel: RecordingPanel): void;
  onSettings(): void;
  onFinish(): void;
}

const PANEL_CONTROLS: Record<RecordingPanel, { icon: typeof NotebookPenIcon; show: string; hide: string }> = {
  notes: { icon: NotebookPenIcon, show: "recording.showNotes", hide: "recording.hideNotes" },
  slides: { icon: PresentationIcon, show: "recording.showSlides", hide: "recording.hideSlides" },
  captions: { icon: CaptionsIcon, show: "recording.showCaptions", hide: "recording.hideCaptions" },
};

function IconButton({ label, onClick, disabled, pressed, children, tour }: { label: string; onClick(): void; disabled?: boolean; pressed?: boolean; children: ReactNode; tour?: string }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button type="button" variant="ghost" size="icon" aria-label={label} aria-pressed={pressed} disabled={disabled} onClick={onClick} data-tour={tour}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

export function RecordingToolbar(props: RecordingToolbarProps) {
  const { t } = useTranslation();
  const { state, variant, compact = false } = props;
  const active = state !== "idle";
  return (
    <div
      role="toolbar"
      aria-label={t("recording.controls")}
      data-tour="recording-controls"
      data-variant={variant}
      className={cn("flex flex-wrap items-center justify-center gap-1 rounded-3xl border border-border bg-card px-2 py-1 shadow-md", variant === "docked" && "rounded-lg shadow-none")}
    >
      {variant === "floating" && (
        <span data-drag-handle className="cursor-grab px-1 text-muted-foreground" aria-hidden>
          <GripVerticalIcon className="size-4" />
        </span>
      )}
      {variant === "docked" && props.visualiser}
      <span className="flex items-center gap-2 px-2 font-mono text-sm tabular-nums" data-slot="recording-time">
        <span aria-hidden className={cn("size-2.5 rounded-full", state === "recording" ? "animate-pulse bg-destructive" : "bg-muted-foreground")} />
        <span role="timer" aria-label={state === "recording" ? t("recording.nowRecording") : state === "paused" ? t("recording.paused") : undefined}>
          {formatDurationSeconds(props.elapsedSeconds)}
        </span>
      </span>
      <IconButton label={state === "paused" ? t("recording.resumeRecording") : t("recording.pauseRecording")} onClick={props.onToggleRecording} disabled={!active} pressed={state === "paused"} tour={active ? "recording-toggle" : undefined}>
        {state === "paused" ? <PlayIcon /> : <PauseIcon />}
      </IconButton>
      <IconButton label={t("recording.discardRecording")} onClick={props.onDiscard} disabled={!active} tour="recording-discard">
        <Trash2Icon />
      </IconButton>
      <IconButton label={t("recording.addBookmark")} onClick={props.onBookmark} disabled={!active}>
        <BookmarkIcon />
      </IconButton>
      {props.availablePanels.map((panel) => {
        const control = PANEL_CONTROLS[panel];
        const open = props.openPanels.has(panel);
        const Icon = control.icon;
        return (
          <IconButton key={panel} label={t(open ? control.hide : control.show)} onClick={() => props.onTogglePanel(panel)} pressed={open}>
            <Icon />
          </IconButton>
        );
      })}
      <IconButton label={t("recording.recordingSettings")} onClick={props.onSettings}>
        <SettingsIcon />
      </IconButton>
      {active ? (
        !props.saveLocked && (
          <Button type="button" size={compact ? "icon" : "sm"} onClick={props.onFinish} aria-label={t("recording.finishRecording")}>
            <CheckIcon />
            {!compact && t("recording.finish")}
          </Button>
        )
      ) : (
        <Tooltip>
          <TooltipTrigger asChild>
            {/* The record/pause toggle is this button while idle, the pause button once recording. */}
            <Button
              type="button"
              size={compact ? "icon" : "sm"}
              variant="destructive"
              disabled={!props.canRecord}
              onClick={props.onToggleRecording}
              aria-label={t("recording.startRecording")}
              data-tour="recording-toggle"
            >
              <CircleIcon className="fill-current" />
              {!compact && t("recording.record")}
            </Button>
          </TooltipTrigger>
          <TooltipContent>{t("recording.pressSpaceToStart")}</TooltipContent>
        </Tooltip>
      )}
    </div>
  );
}
