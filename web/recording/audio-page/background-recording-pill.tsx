// The floating pill of an audio recording that goes on while the user is elsewhere in the app.
import { PauseIcon, PlayIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, cn, formatDurationSeconds } from "../../app/ui/index.ts";
import { useRecordingActivityStore, type RecordingActivityState } from "../../app/services/recording-activity.ts";
import { audioRecordingClock, startBackgroundTicker, stopBackgroundTicker, toggleBackgroundAudioPause } from "../audio/background-recording.ts";

export interface RecordingPillProps {
  recordingState: RecordingActivityState;
  elapsedSeconds: number;
  title: string;
  onNavigateToRecording(): void;
  onTogglePause(): void;
}

export function RecordingPill({ recordingState, elapsedSeconds, title, onNavigateToRecording, onTogglePause }: RecordingPillProps) {
  const { t } = useTranslation();
  const paused = recordingState === "paused";
  return (
    <div role="region" aria-label={t("recording.controls")} data-slot="recording-pill" className="pointer-events-auto absolute bottom-4 left-1/2 z-40 flex w-max max-w-[calc(100%-1rem)] -translate-x-1/2 items-center gap-1 rounded-full border border-border bg-card px-2 py-1 shadow-lg">
      <span aria-hidden className={cn("ml-1 size-2.5 rounded-full", recordingState === "recording" ? "animate-pulse bg-destructive" : "bg-muted-foreground")} />
      <Button type="button" variant="ghost" size="sm" className="min-w-0 shrink" onClick={onNavigateToRecording}>
        <span className="min-w-0 max-w-48 truncate">{title || t("recording.untitled")}</span>
        <span className="font-mono tabular-nums" role="timer">
          {formatDurationSeconds(elapsedSeconds)}
        </span>
      </Button>
      <Button type="button" variant="ghost" size="icon" aria-label={paused ? t("recording.resumeRecording") : t("recording.pauseRecording")} aria-pressed={paused} onClick={onTogglePause}>
        {paused ? <PlayIcon /> : <PauseIcon />}
      </Button>
      <Button type="button" variant="outline" size="sm" onClick={onNavigateToRecording}>
        {t("recording.goToRecording")}
      </Button>
    </div>
  );
}

/** The pill over the store, with the parked recorder's pause and the store's ticker. */
export function BackgroundRecordingPill({ onNavigateToRecording }: { onNavigateToRecording(): void }) {
  const { state, elapsedSeconds, title } = useRecordingActivityStore();
  const togglePause = () => {
    const next = toggleBackgroundAudioPause();
    const store = useRecordingActivityStore.getState();
    store.updateState(next);
    if (next === "paused") {
      stopBackgroundTicker();
      store.setElapsedSeconds(audioRecordingClock.elapsedSeconds());
    } else {
      const tick = () => useRecordingActivityStore.getState().setElapsedSeconds(audioRecordingClock.elapsedSeconds());
      tick();
      startBackgroundTicker(tick);
    }
  };
  return <RecordingPill recordingState={state} elapsedSeconds={elapsedSeconds} title={title} onNavigateToRecording={onNavigateToRecording} onTogglePause={togglePause} />;
}
