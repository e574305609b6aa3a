// The one audio recording that no page owns: the audio page parks its recorder here when the
// user leaves it, the recorder goes on delivering slices, and the page takes it up again when it
// returns. The signed-in layout's pill pauses and resumes it from elsewhere.
import { PausableClock } from "./pausable-clock.ts";

export const DEFAULT_AUDIO_MIME_TYPE = "audio/webm";
const TICK_MS = 1_000;

export interface BackgroundAudioRecording {
  mediaRecorder: MediaRecorder | null;
  audioStream: MediaStream | null;
  audioContext: AudioContext | null;
  /** Always null while parked: the page rebuilds its analyser when it takes the recording up. */
  analyserNode: AnalyserNode | null;
  chunks: Blob[];
  mimeType: string;
  timerInterval: ReturnType<typeof setInterval> | null;
}

/** The audio recorder's clock: one for the module, so a parked recording keeps its time. */
export const audioRecordingClock = new PausableClock();

const background: BackgroundAudioRecording = {
  mediaRecorder: null,
  audioStream: null,
  audioContext: null,
  analyserNode: null,
  chunks: [],
  mimeType: DEFAULT_AUDIO_MIME_TYPE,
  timerInterval: null,
};
let visibilityListener: (() => void) | null = null;

export const getBackgroundAudioRecording = (): BackgroundAudioRecording => background;

export function parkBackgroundAudioRecording(fields: Partial<BackgroundAudioRecording>): void {
  Object.assign(background, fields);
}

/** Calls `tick` every second and whenever the document becomes visible again. */
export function startBackgroundTicker(tick: () => void): void {
  stopBackgroundTicker();
  background.timerInterval = setInterval(tick, TICK_MS);
  visibilityListener = () => {
    if (!document.hidden) tick();
  };
  document.addEventListener("visibilitychange", visibilityListener);
}

export function stopBackgroundTicker(): void {
  if (background.timerInterval !== null) clearInterval(background.timerInterval);
  background.timerInterval = null;
  if (visibilityListener) document.removeEventListener("visibilitychange", visibilityListener);
  visibilityListener = null;
}

export function resetBackgroundAudioRecording(): void {
  audioRecordingClock.reset();
  stopBackgroundTicker();
  Object.assign(background, {
    mediaRecorder: null,
    audioStream: null,
    audioContext: null,
    analyserNode: null,
    chunks: [],
    mimeType: DEFAULT_AUDIO_MIME_TYPE,
  });
}

/**
 * Pauses a recording parked recorder or resumes a paused one, answering the new state. A recorder
 * that has already stopped ("inactive") counts as none: resuming it would throw.
 */
export function toggleBackgroundAudioPause(): "paused" | "recording" {
  const recorder = background.mediaRecorder;
  if (!recorder || recorder.state === "inactive") return "paused";
  if (recorder.state === "recording") {
    recorder.pause();
    audioRecordingClock.pause();
    return "paused";
  }
  recorder.resume();
  audioRecordingClock.resume();
  return "recording";
}
