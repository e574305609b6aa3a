// The captioner's own recorder beside the speech-to-text client: a second microphone stream
// recorded in 1 s slices kept in memory, with the level monitor of the recording pages and a
// clock that leaves pauses out.
import { useCallback, useEffect, useRef, useState } from "react";
import { buildAnalyser, closeLevelMonitor, monitorConstraints } from "../../recording/audio/level-monitor.ts";
import { PausableClock } from "../../recording/audio/pausable-clock.ts";

export const SLICE_MS = 1_000;

export interface RecorderEnvironment {
  getUserMedia: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  createRecorder: (stream: MediaStream, mimeType: string) => MediaRecorder;
  isTypeSupported: (type: string) => boolean;
  createAudioContext: () => AudioContext;
  now: () => number;
}

const browserEnvironment = (): RecorderEnvironment => ({
  getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
  createRecorder: (stream, mimeType) => new MediaRecorder(stream, mimeType ? { mimeType } : undefined),
  isTypeSupported: (type) => typeof MediaRecorder !== "undefined" && MediaRecorder.isTypeSupported(type),
  createAudioContext: () => new AudioContext(),
  now: () => Date.now(),
});

/**
 * The type asked of the recorder: Opus in WebM, else WebM, else "" (whatever the recorder offers;
 * the desktop window's recorder makes only MP4).
 */
export function pickRecorderType(isTypeSupported: (type: string) => boolean): string {
  for (const type of ["audio/webm;codecs=opus", "audio/webm"]) if (isTypeSupported(type)) return type;
  return "";
}

export interface CaptionerRecording {
  audioBlob: Blob;
  durationMs: number;
  mimeType: string;
}

export type RecorderState = "inactive" | "recording" | "paused";

export interface CaptionerRecorder {
  state: RecorderState;
  analyser: AnalyserNode | null;
  start(deviceId?: string): Promise<void>;
  pause(): void;
  resume(): void;
  stop(): Promise<CaptionerRecording | null>;
  /** Recording time so far: now − start − paused total. */
  elapsedMs(): number;
}

export function useCaptionerRecorder(environment?: RecorderEnvironment): CaptionerRecorder {
  const env = useRef(environment ?? null);
  const getEnv = () => (env.current ??= browserEnvironment());
  const [state, setState] = useState<RecorderState>("inactive");
  const [analyser, setAnalyser] = useState<AnalyserNode | null>(null);
  const recorder = useRef<MediaRecorder | null>(null);
  const stream = useRef<MediaStream | null>(null);
  const context = useRef<AudioContext | null>(null);
  const slices = useRef<Blob[]>([]);
  const type = useRef("");
  const clock = useRef<PausableClock | null>(null);
  const getClock = () => (clock.current ??= new PausableClock(() => getEnv().now()));

  const release = useCallback(() => {
    closeLevelMonitor(stream.current, context.current);
    stream.current = null;
    context.current = null;
    recorder.current = null;
    setAnalyser(null);
  }, []);

  const start = useCallback(async (deviceId?: string) => {
    if (recorder.current) return;
    const environment = getEnv();
    let opened: MediaStream | null = null;
    let audioContext: AudioContext | null = null;
    try {
      opened = await environment.getUserMedia(monitorConstraints(deviceId ?? ""));
      const made = environment.createRecorder(opened, pickRecorderType(environment.isTypeSupported));
      type.current = made.mimeType || "audio/webm";
      made.ondataavailable = (event) => {
        if (event.data.size > 0) slices.current.push(event.data);
      };
      if (slices.current.length === 0) getClock().start();
      made.start(SLICE_MS);
      recorder.current = made;
      stream.current = opened;
      try {
        audioContext = environment.createAudioContext();
        context.current = audioContext;
        setAnalyser(buildAnalyser(audioContext, opened));
      } catch {
        // The levels are a help only; recording goes on without them.
      }
      setState("recording");
    } catch (error) {
      closeLevelMonitor(opened, audioContext);
      recorder.current = null;
      stream.current = null;
      context.current = null;
      throw error;
    }
  }, []);

  const pause = useCallback(() => {
    if (recorder.current?.state !== "recording") return;
    recorder.current.pause();
    getClock().pause();
    setState("paused");
  }, []);

  const resume = useCallback(() => {
    if (recorder.current?.state !== "paused") return;
    recorder.current.resume();
    getClock().resume();
    setState("recording");
  }, []);

  const stop = useCallback(async (): Promise<CaptionerRecording | null> => {
    const active = recorder.current;
    if (!active) return null;
    const durationMs = getClock().elapsedMs();
    // The last slice arrives with the stop event.
    await new Promise<void>((resolve) => {
      if (active.state === "inactive") return resolve();
      active.addEventListener("stop", () => resolve(), { once: true });
      // Stopped while paused, WebKitGTK's recorder drops what it holds of the last slice (up to
      // a second); running again for the instant of the stop, it hands it over.
      if (active.state === "paused") active.resume();
      active.stop();
    });
    const mimeType = type.current;
    const audioBlob = new Blob(slices.current, { type: mimeType });
    slices.current = [];
    getClock().reset();
    release();
    setState("inactive");
    return { audioBlob, durationMs, mimeType };
  }, [release]);

  const elapsedMs = useCallback(() => getClock().elapsedMs(), []);

  // Leaving the page drops the recording.
  useEffect(
    () => () => {
      const active = recorder.current;
      if (active && active.state !== "inactive") {
        active.ondataavailable = null;
        active.stop();
      }
      slices.current = [];
      release();
    },
    [release],
  );

  return { state, analyser, start, pause, resume, stop, elapsedMs };
}
