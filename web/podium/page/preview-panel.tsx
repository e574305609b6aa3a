// The preview: the recording header, the podium's name, the offline notice, the video, the
// preview's mute and level, the device selects and the start/stop button.
import { useRef } from "react";
import { useTranslation } from "react-i18next";
import type { PodiumDevice, PodiumRecord } from "../../app/records/podium.ts";
import type { PreviewCredentials } from "../../app/stores/instructor-store.ts";
import { useInstructorStore } from "../../app/stores/instructor-store.ts";
import { Button, cn, Label, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../app/ui/index.ts";
import { WaveformVisualiser } from "../../recording/waveform-visualiser.tsx";
import { StopwatchDisplay } from "../lifecycle/stopwatch.tsx";
import type { useRecordingLifecycle } from "../lifecycle/use-recording-lifecycle.ts";
import { usePreviewRoom } from "./use-preview-room.ts";

type Lifecycle = ReturnType<typeof useRecordingLifecycle>;

export interface PreviewPanelProps {
  podium: PodiumRecord;
  credentials: PreviewCredentials | null;
  offline: boolean;
  devices: { camera: string | null; mic: string | null };
  onChooseDevice: (kind: "camera" | "mic", id: string) => void;
  lifecycle: Lifecycle;
  recordingId: string | null;
  isRecording: boolean;
  elapsedMs: number;
}

function DeviceSelect({ id, label, placeholder, empty, list, value, disabled, onChange }: {
  id: string;
  label: string;
  placeholder: string;
  empty: string;
  list: readonly PodiumDevice[];
  value: string | null;
  disabled: boolean;
  onChange: (id: string) => void;
}) {
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      <Select value={value ?? undefined} onValueChange={onChange} disabled={disabled || list.length === 0}>
        <SelectTrigger id={id} className="w-full">
          <SelectValue placeholder={list.length === 0 ? empty : placeholder} />
        </SelectTrigger>
        <SelectContent>
          {list.map((device) => (
            <SelectItem key={device.id} value={device.id}>
              {device.name}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}

export function PreviewPanel({ podium, credentials, offline, devices, onChooseDevice, lifecycle, recordingId, isRecording, elapsedMs }: PreviewPanelProps) {
  const { t } = useTranslation();
  const video = useRef<HTMLVideoElement>(null);
  const muted = useInstructorStore((state) => state.muted);
  const room = usePreviewRoom(credentials, video, muted);
  const busy = lifecycle.recordingToggleBusy;
  const name = podium.name || podium.id;
  const pauseLabel = isRecording ? t("recording.pauseRecording") : lifecycle.maxTimeReached ? t("podium.errors.maxTimeReachedResumeBlocked") : t("recording.resumeRecording");

  return (
    <section className="flex flex-col gap-4" data-testid="podium-preview">
      <header className="flex min-h-11 flex-wrap items-center gap-3">
        <h1 className="font-heading mr-auto text-2xl font-semibold">{name}</h1>
        {recordingId && (
          <div className="flex items-center gap-3" data-testid="podium-recording-header">
            {isRecording ? (
              <span aria-hidden className="size-3 rounded-full bg-recording-active motion-safe:animate-pulse" />
            ) : (
              <span aria-hidden className="flex gap-0.5">
                <span className="h-3 w-1 rounded-sm bg-foreground" />
                <span className="h-3 w-1 rounded-sm bg-foreground" />
              </span>
            )}
            <StopwatchDisplay ms={elapsedMs} />
            <Button
              variant="outline"
              size="sm"
              disabled={busy}
              aria-disabled={!isRecording && lifecycle.maxTimeReached ? true : undefined}
              className={cn(!isRecording && lifecycle.maxTimeReached && "opacity-60")}
              onClick={() => void lifecycle.handlePauseToggle()}
            >
              {pauseLabel}
            </Button>
            <Button variant="ghost" size="sm" disabled={busy} onClick={lifecycle.handleDiscard}>
              {t("podium.actions.deleteRecording")}
            </Button>
          </div>
        )}
      </header>
      {offline && (
        <p role="alert" className="rounded-md border border-status-error-border bg-status-error-subtle px-3 py-2 text-sm text-status-error-foreground">
          {t("podium.watchdog.offline")}
        </p>
      )}
      <div className="relative aspect-video w-full overflow-hidden rounded-xl bg-surface-dark">
        <video
          ref={video}
          autoPlay
          playsInline
          muted
          aria-label={podium.name ? t("podium.accessibility.videoLabelNamed", { name: podium.name }) : t("podium.accessibility.videoLabel")}
          className={cn("size-full object-contain", !room.playing && "invisible")}
          data-testid="podium-video"
        />
        {!room.playing && (
          <p className="absolute inset-0 flex items-center justify-center p-4 text-center text-surface-dark-text" data-testid="podium-video-status">
            {room.failed ? t("podium.errors.previewConnect") : t("podium.loading.preparingPreview")}
          </p>
        )}
      </div>
      <div className="flex items-center gap-3">
        <Button
          variant="outline"
          size="sm"
          aria-pressed={muted}
          onClick={() => useInstructorStore.getState().toggleMuted()}
        >
          {muted ? t("podium.actions.unmutePreviewAudio") : t("podium.actions.mutePreviewAudio")}
        </Button>
        <WaveformVisualiser analyserNode={room.analyser} muted={muted} className="h-10 min-w-0 flex-1" />
      </div>
      <div className="flex flex-col gap-4 sm:flex-row">
        <DeviceSelect
          id="podium-camera"
          label={t("podium.devices.cameraLabel")}
          placeholder={t("podium.devices.cameraPlaceholder")}
          empty={t("podium.devices.cameraEmpty")}
          list={podium.cameras ?? []}
          value={devices.camera}
          disabled={recordingId !== null}
          onChange={(id) => onChooseDevice("camera", id)}
        />
        <DeviceSelect
          id="podium-microphone"
          label={t("podium.devices.microphoneLabel")}
          placeholder={t("podium.devices.microphonePlaceholder")}
          empty={t("podium.devices.microphoneEmpty")}
          list={podium.microphones ?? []}
          value={devices.mic}
          disabled={recordingId !== null}
          onChange={(id) => onChooseDevice("mic", id)}
        />
      </div>
      <div>
        <Button variant={recordingId ? "destructive" : "default"} disabled={busy} onClick={lifecycle.handleToggleRecording}>
          {recordingId ? t("podium.actions.stopRecording") : t("podium.actions.startRecording")}
        </Button>
      </div>
    </section>
  );
}
