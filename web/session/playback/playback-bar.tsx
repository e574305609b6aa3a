// The playback bar: transport, time, the waveform or the seek track, speed, volume, the
// waveform switch and the settings menu (dock position, panels, layout, submission).
import {
  ArrowDownIcon,
  ArrowLeftIcon,
  ArrowRightIcon,
  ArrowUpIcon,
  AudioWaveformIcon,
  FileTextIcon,
  BookmarkPlusIcon,
  GripVerticalIcon,
  PauseIcon,
  PlayIcon,
  RotateCcwIcon,
  RotateCwIcon,
  SettingsIcon,
  SparklesIcon,
  Volume1Icon,
  Volume2Icon,
  VolumeXIcon,
} from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import {
  Button,
  cn,
  DropdownMenu,
  DropdownMenuCheckboxItem,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Spinner,
  Toggle,
  Tooltip,
  TooltipContent,
  TooltipProvider,
  TooltipTrigger,
  VerticalSlider,
} from "../../app/ui/index.ts";
import type { Bookmark } from "../data/bookmark.ts";
import type { PanelId } from "../layout/panels.ts";
import type { DockPosition } from "../layout/saved-layout.ts";
import { formatClock } from "../transcript/build-transcript.ts";
import { shownTimeStepMs, usePlaybackTimeStepMs } from "./playback-time.ts";
import { SeekTrack } from "./seek-track.tsx";
import { PLAYBACK_RATES, useIsPlaying, type PlaybackControls } from "./use-playback-controller.ts";
import { WaveformScrubber } from "./waveform-scrubber.tsx";

export type NudgeDirection = "up" | "down" | "left" | "right";

export interface PlaybackBarProps {
  controller: PlaybackControls;
  /** Milliseconds: the element's when known, else the upload's. */
  durationMs: number | null;
  mediaUrl: string | null;
  dockPosition: DockPosition;
  onDockPositionChange(position: DockPosition): void;
  /** Narrow window: always docked, no waveform. */
  narrow: boolean;
  waveformShown: boolean;
  onWaveformShownChange(shown: boolean): void;
  nudgeMode: boolean;
  onToggleNudgeMode(): void;
  onNudge(direction: NudgeDirection): void;
  onDragStart?(event: React.MouseEvent): void;
  hasSavedLayout: boolean;
  onSaveLayout(): void;
  availablePanels: readonly PanelId[];
  openPanels: readonly PanelId[];
  onTogglePanel(id: PanelId): void;
  titleOf(id: PanelId): string;
  bookmarks: readonly Bookmark[];
  /** Absent where bookmarks cannot be added (note-taker mode, a view-only session). */
  onAddBookmark?: () => void;
  cachedPeaks: { peaks: Float32Array; duration: number } | null;
  onPeaksComputed(peaks: Float32Array, durationSeconds: number): void;
  voiceGenerating?: boolean;
  /** The reading voice in use (or being made) instead of the recording's own. */
  readingVoiceName?: string;
  /** Present for a note-taker with an order: the last settings entry. */
  onSubmitProNotes?: () => void;
  /** Opens the professional-notes order dialog, where it is offered. */
  onRequestProNotes?: () => void;
  /** The study assistant's own button, on windows wider than 450 px (else it stays in the panels list). */
  assistant?: { open: boolean; unavailable: boolean; onToggle(): void };
}

/** Whether the window is wider than 450 px. */
function useWiderThan450(): boolean {
  const query = "(min-width: 451px)";
  const [wide, setWide] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const update = () => setWide(list.matches);
    update();
    list.addEventListener("change", update);
    return () => list.removeEventListener("change", update);
  }, []);
  return wide;
}

function IconButton({ label, children, ...props }: { label: string; children: ReactNode } & React.ComponentProps<typeof Button>) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label={label} {...props}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

/**
 * The clock, its text written when it would show a change, not on every refresh of the time: a seek
 * or a new second while playing rewrites one text node, without a render.
 */
function PlaybackClock({ controller, duration }: { controller: PlaybackControls; duration: number }) {
  const clock = useRef<HTMLSpanElement>(null);
  const stepMs = shownTimeStepMs(duration);
  const { subscribeTime, getCurrentTimeMs } = controller;
  useLayoutEffect(() => {
    const span = clock.current;
    if (!span) return;
    let shown: number | null = null;
    const show = (timeMs: number) => {
      const at = Math.floor(timeMs / stepMs) * stepMs;
      if (at === shown) return;
      shown = at;
      const text = `${formatClock(at)} / ${formatClock(duration)}`;
      if (span.firstChild instanceof Text) span.firstChild.data = text;
      else span.textContent = text;
    };
    show(getCurrentTimeMs());
    return subscribeTime(show);
  }, [subscribeTime, getCurrentTimeMs, stepMs, duration]);
  // Laid out on its own over the cell the widest time holds: a new time lays out this text, not the page.
  return (
    <span className="relative col-start-1 row-start-1">
      <span ref={clock} className="absolute inset-0 whitespace-nowrap [contain:strict]" data-testid="playback-time" />
    </span>
  );
}

function FollowingSeekTrack({ controller, duration }: { controller: PlaybackControls; duration: number }) {
  const timeMs = usePlaybackTimeStepMs(shownTimeStepMs(duration), controller);
  return <SeekTrack currentTimeMs={timeMs} durationMs={duration} onSeek={controller.handleSeek} />;
}

function TimeAndTrack({ controller, durationMs, mediaUrl, waveform, bookmarks, cachedPeaks, onPeaksComputed }: Pick<PlaybackBarProps, "controller" | "durationMs" | "mediaUrl" | "bookmarks" | "cachedPeaks" | "onPeaksComputed"> & { waveform: boolean }) {
  const duration = durationMs ?? 0;
  return (
    <div data-slot="playback-middle" className="flex min-w-0 flex-1 items-center gap-3">
      {/* As wide as the longest time of the recording, so the track beside it stays put when the time passes an hour. */}
      <span className="grid shrink-0 text-xs tabular-nums text-muted-foreground">
        <PlaybackClock controller={controller} duration={duration} />
        <span aria-hidden className="invisible col-start-1 row-start-1">
          {formatClock(duration)} / {formatClock(duration)}
        </span>
      </span>
      {waveform && mediaUrl ? (
        // The waveform follows the time itself, drawing its progress without a render.
        <WaveformScrubber audioUrl={mediaUrl} timeSource={controller} duration={duration} bookmarks={bookmarks} cachedPeaks={cachedPeaks} onPeaksComputed={onPeaksComputed} onSeek={controller.handleSeek} heightPx={32} />
      ) : (
        <FollowingSeekTrack controller={controller} duration={duration} />
      )}
    </div>
  );
}

/** Play or pause: the one part of the bar that changes when playback starts or stops. */
function PlayPauseButton({ controller }: { controller: PlaybackControls }) {
  const { t } = useTranslation();
  const playing = useIsPlaying(controller);
  return (
    <IconButton label={playing ? t("session.pause") : t("session.play")} onClick={playing ? controller.handlePause : controller.handlePlay}>
      {playing ? <PauseIcon aria-hidden /> : <PlayIcon aria-hidden />}
    </IconButton>
  );
}

function VolumeMenu({ controller }: { controller: PlaybackControls }) {
  const { t } = useTranslation();
  const { volume, isMuted } = controller;
  const Icon = isMuted || volume === 0 ? VolumeXIcon : volume < 0.5 ? Volume1Icon : Volume2Icon;
  const percent = Math.round(volume * 100);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label={isMuted ? t("session.unmute") : t("session.mute")}>
          <Icon aria-hidden />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="center" className="flex min-w-0 flex-col items-center gap-2 p-3">
        <span className="text-xs tabular-nums">{t("session.volumePercent", { value: percent })}</span>
        <VerticalSlider value={volume} onValueChange={controller.handleVolumeChange} label={t("session.volume")} valueText={t("session.volumePercent", { value: percent })} />
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function PlaybackBar(props: PlaybackBarProps) {
  const { t } = useTranslation();
  const { controller, dockPosition, narrow, voiceGenerating = false } = props;
  const floating = dockPosition === "floating" && !narrow;
  const waveform = props.waveformShown && !narrow;
  const assistantButton = useWiderThan450() ? props.assistant : undefined;
  const panelsListed = assistantButton ? props.availablePanels.filter((id) => id !== "assistant") : props.availablePanels;
  const nudges: [NudgeDirection, string, ReactNode][] = [
    ["up", t("session.moveToolbarUp"), <ArrowUpIcon aria-hidden />],
    ["down", t("session.moveToolbarDown"), <ArrowDownIcon aria-hidden />],
    ["left", t("session.moveToolbarLeft"), <ArrowLeftIcon aria-hidden />],
    ["right", t("session.moveToolbarRight"), <ArrowRightIcon aria-hidden />],
  ];
  return (
    <TooltipProvider delayDuration={400}>
      <div className="@container">
      <section
        aria-label={t("session.playbackBarLabel")}
        data-slot="playback-bar"
        data-dock={floating ? "floating" : narrow ? "bottom" : dockPosition}
        className={cn("flex flex-wrap items-center gap-1 bg-card px-2 py-1 text-card-foreground", floating ? "rounded-xl border border-border shadow-lg" : "border-border", !floating && (dockPosition === "top" && !narrow ? "border-b" : "border-t"))}
        onMouseDown={floating ? props.onDragStart : undefined}
      >
        {floating && (
          <div className="flex items-center">
            <IconButton label={props.nudgeMode ? t("session.stopMovingToolbar") : t("session.moveToolbar")} data-drag-handle aria-pressed={props.nudgeMode} onClick={props.onToggleNudgeMode} className="cursor-grab">
              <GripVerticalIcon aria-hidden />
            </IconButton>
            {props.nudgeMode &&
              nudges.map(([direction, label, icon]) => (
                <IconButton key={direction} label={label} onClick={() => props.onNudge(direction)}>
                  {icon}
                </IconButton>
              ))}
          </div>
        )}
        <IconButton label={t("session.skipBack")} onClick={controller.handleSkipBack} disabled={voiceGenerating}>
          <RotateCcwIcon aria-hidden />
        </IconButton>
        {voiceGenerating ? (
          <IconButton label={t("session.voiceGenerating")} disabled>
            <Spinner />
          </IconButton>
        ) : (
          <PlayPauseButton controller={controller} />
        )}
        <IconButton label={t("session.skipForward")} onClick={controller.handleSkipForward} disabled={voiceGenerating}>
          <RotateCwIcon aria-hidden />
        </IconButton>
        {props.readingVoiceName && (
          <span data-slot="reading-voice-badge" className="shrink-0 rounded-full bg-accent px-2 py-0.5 text-xs text-accent-foreground">
            {t("session.readingTranscript")} · {props.readingVoiceName}
          </span>
        )}
        {/* In a narrow bar the time and the track take a row of their own below the buttons. */}
        <div data-no-drag className="flex min-w-40 flex-1 px-1 @max-[40rem]:order-last @max-[40rem]:basis-full @max-[40rem]:pb-1">
          <TimeAndTrack {...props} waveform={waveform} />
        </div>
        {assistantButton && (
          <Tooltip>
            <TooltipTrigger asChild>
              <Toggle
                pressed={assistantButton.open}
                onPressedChange={assistantButton.onToggle}
                aria-label={assistantButton.unavailable ? t("session.studyAssistantUnavailable") : t("session.studyAssistant")}
                className="rounded-full"
                data-slot="assistant-button"
              >
                <SparklesIcon aria-hidden />
              </Toggle>
            </TooltipTrigger>
            <TooltipContent>{assistantButton.unavailable ? t("session.studyAssistantUnavailable") : t("session.studyAssistant")}</TooltipContent>
          </Tooltip>
        )}
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="sm" aria-label={t("session.playbackSpeed")} className="tabular-nums">
              {controller.playbackRate}x
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuRadioGroup value={String(controller.playbackRate)} onValueChange={(value) => controller.handlePlaybackRateChange(Number(value))}>
              {PLAYBACK_RATES.map((rate) => (
                <DropdownMenuRadioItem key={rate} value={String(rate)}>
                  {t("session.playbackSpeedRate", { rate })}
                </DropdownMenuRadioItem>
              ))}
            </DropdownMenuRadioGroup>
          </DropdownMenuContent>
        </DropdownMenu>
        <VolumeMenu controller={controller} />
        {props.onAddBookmark && (
          <IconButton label={t("session.addBookmark")} onClick={props.onAddBookmark}>
            <BookmarkPlusIcon aria-hidden />
          </IconButton>
        )}
        {!narrow && (
          <Tooltip>
            <TooltipTrigger asChild>
              <Toggle pressed={props.waveformShown} onPressedChange={props.onWaveformShownChange} aria-label={t("session.waveform")}>
                <AudioWaveformIcon aria-hidden />
              </Toggle>
            </TooltipTrigger>
            <TooltipContent>{t("session.waveform")}</TooltipContent>
          </Tooltip>
        )}
        {props.onRequestProNotes && (
          <Button variant="ghost" size="sm" onClick={props.onRequestProNotes}>
            <FileTextIcon aria-hidden />
            {t("dashboard.requestProNotes")}
          </Button>
        )}
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="icon-sm" aria-label={t("nav.settings")}>
              <SettingsIcon aria-hidden />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuLabel>{t("session.dockPosition")}</DropdownMenuLabel>
            <DropdownMenuRadioGroup value={dockPosition} onValueChange={(value) => props.onDockPositionChange(value as DockPosition)}>
              <DropdownMenuRadioItem value="floating">{t("session.dockFloating")}</DropdownMenuRadioItem>
              <DropdownMenuRadioItem value="top">{t("session.dockToTop")}</DropdownMenuRadioItem>
              <DropdownMenuRadioItem value="bottom">{t("session.dockToBottom")}</DropdownMenuRadioItem>
            </DropdownMenuRadioGroup>
            <DropdownMenuSeparator />
            <DropdownMenuLabel>{t("session.panels")}</DropdownMenuLabel>
            {panelsListed.map((id) => (
              <DropdownMenuCheckboxItem key={id} checked={props.openPanels.includes(id)} onCheckedChange={() => props.onTogglePanel(id)} onSelect={(event) => event.preventDefault()}>
                {props.titleOf(id)}
              </DropdownMenuCheckboxItem>
            ))}
            <DropdownMenuSeparator />
            <DropdownMenuItem onSelect={props.onSaveLayout}>{t("session.saveLayout")}</DropdownMenuItem>
            {props.onSubmitProNotes && (
              <>
                <DropdownMenuSeparator />
                <DropdownMenuItem onSelect={props.onSubmitProNotes}>{t("noteTaker.submitProNotes")}</DropdownMenuItem>
              </>
            )}
          </DropdownMenuContent>
        </DropdownMenu>
      </section>
      </div>
    </TooltipProvider>
  );
}
