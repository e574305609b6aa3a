// The microphone recorder of the audio recording page: one-second slices for the recovery cache,
// pause and resume on the module's clock, and parking of a running recording while the user is
// on other screens (the recorder keeps recording and delivering slices).
import { useCallback, useEffect, useRef, useState } from "react";
import { createLogger } from "../../app/core/logger.ts";
import {
  audioRecordingClock as clock,
  DEFAULT_AUDIO_MIME_TYPE,
  getBackgroundAudioRecording,
  parkBackgroundAudioRecording,
  stopBackgroundTicker,
} from "./background-recording.ts";
import { buildAnalyser, closeLevelMonitor, monitorConstraints } from "./level-monitor.ts";
import { useAudioInputDevices } from "./use-audio-input-devices.ts";

const log = createLogger("AudioRecording");
const SLICE_MS = 1_000;

export type AudioRecordingState = "idle" | "recording" | "paused";

export interface RecoveredAudioSession {
  blob: Blob;
  title: string;
  durationSeconds: number;
}

export interface UseAudioRecordingOptions {
  recoveredSession?: RecoveredAudioSession | null;
  getBackgroundElapsedSeconds?: () => number | null | undefined;
  onRecordingChunkAvailable?: (index: number, data: Blob, mimeType: string, title: string) => void;
  onRecordingStateChange?: (state: AudioRecordingState, elapsedSeconds: number, title: string) => void;
}

export interface FinalisedAudioRecording {
  audioBlob: Blob;
  durationMs: number;
  mimeType: string;
}

/**
 * WebM with Opus where the recorder offers it; a recorder without WebM (WebKitGTK's records
 * only MP4) gets "audio/mp4", since asking it for WebM throws at every start.
 */
export function chooseAudioMimeType(isTypeSupported: (type: string) => boolean): string {
  if (isTypeSupported("audio/webm;codecs=opus")) return "audio/webm;codecs=opus";
  if (isTypeSupported("audio/webm")) return "audio/webm";
  if (isTypeSupported("audio/mp4")) return "audio/mp4";
  return DEFAULT_AUDIO_MIME_TYPE;
}

interface Initial {
  state: AudioRecordingState;
  elapsedSeconds: number;
  chunks: Blob[];
  parked: boolean;
}

function initialState(options: UseAudioRecordingOptions): Initial {
  const parked = getBackgroundAudioRecording();
  if (parked.mediaRecorder) {
    return {
      state: parked.mediaRecorder.state === "recording" ? "recording" : "paused",
      elapsedSeconds: options.getBackgroundElapsedSeconds?.() ?? 0,
      chunks: parked.chunks,
      parked: true,
    };
  }
  if (options.recoveredSession) {
    return { state: "paused", elapsedSeconds: options.recoveredSession.durationSeconds, chunks: [options.recoveredSession.blob], parked: false };
  }
  return { state: "idle", elapsedSeconds: 0, chunks: [], parked: false };
}

export function useAudioRecording(options: UseAudioRecordingOptions = {}) {
  const [initial] = useState(() => initialState(options));
  const [recordingState, setRecordingState] = useState<AudioRecordingState>(initial.state);
  const [elapsedSeconds, setElapsedSeconds] = useState(initial.elapsedSeconds);
  const [analyserNode, setAnalyserNode] = useState<AnalyserNode | null>(null);
  const [monitorEpoch, setMonitorEpoch] = useState(0);
  const takenUp = initial.parked;
  const inputs = useAudioInputDevices({ enabled: !takenUp });

  const optionsRef = useRef(options);
  optionsRef.current = options;
  const stateRef = useRef(initial.state);
  const elapsedRef = useRef(initial.elapsedSeconds);
  const titleRef = useRef(options.recoveredSession?.title ?? "");
  const recorderRef = useRef<MediaRecorder | null>(null);
  const streamRef = useRef<MediaStream | null>(null);
  const contextRef = useRef<AudioContext | null>(null);
  const chunksRef = useRef<Blob[]>(initial.chunks);
  const mimeTypeRef = useRef(DEFAULT_AUDIO_MIME_TYPE);
  const intervalRef = useRef<ReturnType<typeof setInterval> | null>(null);
  const monitorRequest = useRef(0);

  const report = (state: AudioRecordingState, seconds: number, title: string) => optionsRef.current.onRecordingStateChange?.(state, seconds, title);

  const setElapsed = useCallback((seconds: number) => {
    elapsedRef.current = seconds;
    setElapsedSeconds(seconds);
  }, []);

  const applyState = useCallback((state: AudioRecordingState, seconds: number) => {
    setElapsed(seconds);
    if (state === stateRef.current) return;
    stateRef.current = state;
    setRecordingState(state);
    optionsRef.current.onRecordingStateChange?.(state, seconds, titleRef.current);
  }, [setElapsed]);

  const clearTicker = useCallback(() => {
    if (intervalRef.current !== null) clearInterval(intervalRef.current);
    intervalRef.current = null;
  }, []);

  const startTicker = useCallback(() => {
    clearTicker();
    intervalRef.current = setInterval(() => setElapsed(clock.elapsedSeconds()), SLICE_MS);
  }, [clearTicker, setElapsed]);

  const closeMonitor = useCallback(() => {
    monitorRequest.current += 1;
    closeLevelMonitor(streamRef.current, contextRef.current);
    streamRef.current = null;
    contextRef.current = null;
    setAnalyserNode(null);
  }, []);

  /** Keeps each non-empty slice, at consecutive positions, and hands it on. */
  const installSliceHandler = useCallback((recorder: MediaRecorder, mimeType: string) => {
    const chunks = chunksRef.current;
    recorder.ondataavailable = (event: BlobEvent) => {
      if (!event.data || event.data.size === 0) return;
      chunks.push(event.data);
      optionsRef.current.onRecordingChunkAvailable?.(chunks.length - 1, event.data, mimeType, titleRef.current);
    };
  }, []);

  // Taking up a parked recording, once; parking it again (or closing the monitor) at unmount.
  useEffect(() => {
    const parked = getBackgroundAudioRecording();
    const recorder = parked.mediaRecorder;
    if (recorder) {
      stopBackgroundTicker();
      recorderRef.current = recorder;
      streamRef.current = parked.audioStream;
      chunksRef.current = parked.chunks;
      mimeTypeRef.current = parked.mimeType;
      let context = parked.audioContext;
      if (parked.audioStream) {
        try {
          context = context && context.state !== "closed" ? context : new AudioContext();
          setAnalyserNode(buildAnalyser(context, parked.audioStream));
        } catch (error) {
          log.warn("Failed to restore audio analyser from background recording", error);
          context = parked.audioContext;
        }
      }
      contextRef.current = context;
      installSliceHandler(recorder, parked.mimeType);
      if (recorder.state === "recording") startTicker();
      // Emptied without touching the clock: the recording's time goes on.
      parkBackgroundAudioRecording({ mediaRecorder: null, audioStream: null, audioContext: null, analyserNode: null, chunks: [], mimeType: DEFAULT_AUDIO_MIME_TYPE });
    }
    return () => {
      clearTicker();
      const active = recorderRef.current;
      if (active && (stateRef.current === "recording" || stateRef.current === "paused")) {
        parkBackgroundAudioRecording({
          mediaRecorder: active,
          audioStream: streamRef.current,
          audioContext: contextRef.current,
          analyserNode: null,
          chunks: chunksRef.current,
          mimeType: active.mimeType || mimeTypeRef.current || DEFAULT_AUDIO_MIME_TYPE,
        });
        report(stateRef.current, elapsedRef.current, titleRef.current);
        return;
      }
      closeMonitor();
      report("idle", 0, "");
    };
    // Mount and unmount only.
  }, []);

  // The level monitor follows the selected microphone while no recorder runs.
  const { selectedDeviceId, status } = inputs;
  useEffect(() => {
    if (takenUp || status !== "ready") return;
    const recorder = recorderRef.current;
    if (recorder && recorder.state !== "inactive") return;
    const mine = ++monitorRequest.current;
    closeLevelMonitor(streamRef.current, contextRef.current);
    streamRef.current = null;
    contextRef.current = null;
    setAnalyserNode(null);
    void (async () => {
      try {
        const stream = await navigator.mediaDevices.getUserMedia(monitorConstraints(selectedDeviceId));
        if (mine !== monitorRequest.current) {
          for (const track of stream.getTracks()) track.stop();
          return;
        }
        const context = new AudioContext();
        streamRef.current = stream;
        contextRef.current = context;
        setAnalyserNode(buildAnalyser(context, stream));
      } catch (error) {
        if (mine === monitorRequest.current) log.warn("Failed to access microphone", error);
      }
    })();
  }, [selectedDeviceId, status, takenUp, monitorEpoch]);

  const handleToggleRecording = useCallback(() => {
    const state = stateRef.current;
    if (state === "idle") {
      const stream = streamRef.current;
      if (!stream || optionsRef.current.recoveredSession) return;
      chunksRef.current = [];
      const mimeType = chooseAudioMimeType((type) => MediaRecorder.isTypeSupported(type));
      const recorder = new MediaRecorder(stream, { mimeType });
      mimeTypeRef.current = mimeType;
      installSliceHandler(recorder, mimeType);
      recorderRef.current = recorder;
      recorder.start(SLICE_MS);
      clock.start();
      applyState("recording", 0);
      startTicker();
      return;
    }
    const recorder = recorderRef.current;
    if (!recorder || optionsRef.current.recoveredSession) return;
    if (state === "recording") {
      recorder.pause();
      clock.pause();
      clearTicker();
      applyState("paused", clock.elapsedSeconds());
    } else {
      recorder.resume();
      clock.resume();
      applyState("recording", clock.elapsedSeconds());
      startTicker();
    }
  }, [applyState, clearTicker, installSliceHandler, startTicker]);

  // Space toggles from the page itself, never from a field.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.code !== "Space" || event.target !== document.body) return;
      event.preventDefault();
      handleToggleRecording();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [handleToggleRecording]);

  // A hidden page's timers are slowed: catch up as soon as it shows again.
  useEffect(() => {
    const onVisible = () => {
      if (!document.hidden && stateRef.current !== "idle" && clock.isRunning) setElapsed(clock.elapsedSeconds());
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [setElapsed]);

  const resetAll = useCallback(() => {
    stateRef.current = "idle";
    setRecordingState("idle");
    setElapsed(0);
    clock.reset();
    recorderRef.current = null;
    chunksRef.current = [];
    closeMonitor();
    clearTicker();
    report("idle", 0, "");
    setMonitorEpoch((epoch) => epoch + 1);
  }, [clearTicker, closeMonitor, setElapsed]);

  const handleDiscard = useCallback(() => {
    const recorder = recorderRef.current;
    if (recorder && recorder.state !== "inactive") recorder.stop();
    resetAll();
  }, [resetAll]);

  const finaliseRecording = useCallback(async (): Promise<FinalisedAudioRecording> => {
    const recorder = recorderRef.current;
    const durationMs = clock.isRunning ? clock.elapsedMs() : elapsedRef.current * 1_000;
    let mimeType: string;
    if (recorder) {
      if (recorder.state !== "inactive") {
        await new Promise<void>((resolve) => {
          recorder.onstop = () => resolve();
          // WebKitGTK's recorder, stopped while paused, drops the part of a slice it still holds
          // (up to the last second); running again for the instant of the stop, it hands it over.
          if (recorder.state === "paused") recorder.resume();
          recorder.stop();
        });
      }
      clearTicker();
      mimeType = recorder.mimeType || mimeTypeRef.current;
    } else {
      mimeType = chunksRef.current[0]?.type || DEFAULT_AUDIO_MIME_TYPE;
    }
    return { audioBlob: new Blob(chunksRef.current, { type: mimeType }), durationMs, mimeType };
  }, [clearTicker]);

  const syncTitle = useCallback((title: string) => {
    titleRef.current = title;
  }, []);

  return {
    recordingState,
    elapsedSeconds,
    devices: inputs.devices,
    selectedDeviceId: inputs.selectedDeviceId,
    microphoneStatus: inputs.status,
    analyserNode,
    isActive: recordingState === "recording" || recordingState === "paused",
    hasBackgroundRecording: getBackgroundAudioRecording().mediaRecorder !== null,
    syncTitle,
    handleToggleRecording,
    handleDeviceChange: inputs.selectDevice,
    handleDiscard,
    finaliseRecording,
    cleanup: resetAll,
  };
}
