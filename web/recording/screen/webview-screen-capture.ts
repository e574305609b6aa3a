// The screen capture engine of a plain browser: the browser's display capture recorded with
// MediaRecorder in one-second WebM slices, with the microphone and system audio mixed in. System
// audio comes from the desktop host's bridge when the page gives one, else from the shared
// display's own audio.
import { createLogger } from "../../app/core/logger.ts";
import { PausableClock } from "../audio/pausable-clock.ts";
import { errorName } from "../audio/preferred-input-device.ts";
import { videoBitRate } from "../settings/quality-presets.ts";
import { createLevelAnalyser } from "./level-analyser.ts";
import type { CaptureFailure, ScreenCaptureEngine, ScreenCaptureFinish, ScreenCaptureStartOptions, ScreenCaptureStartResult } from "./screen-capture-engine.ts";
import type { SystemAudioBridgeResult } from "./system-audio-bridge.ts";

const log = createLogger("ScreenRecord");

export const SLICE_MS = 1_000;
/** A refusal faster than this came from the system, not from a person. */
export const HUMAN_ANSWER_MS = 250;
const MEDIA_TYPES = ["video/webm;codecs=vp9,opus", "video/webm;codecs=vp8,opus"];

export interface WebviewCaptureCallbacks {
  onStartSystemAudio?: () => Promise<SystemAudioBridgeResult>;
  onStopSystemAudio?: () => Promise<void> | void;
  checkSystemAudioPermission?: () => Promise<boolean>;
}

/** The recording's media type: VP9, else VP8, else plain WebM. */
export function recordingMediaType(isTypeSupported: (type: string) => boolean = (type) => MediaRecorder.isTypeSupported(type)): string {
  return MEDIA_TYPES.find((type) => isTypeSupported(type)) ?? "video/webm";
}

const textOf = (error: unknown): string => (error instanceof Error ? error.message : typeof error === "string" ? error : String(error));

/** A rejection of getDisplayMedia, given how long it took to come back. */
export function mapDisplayCaptureRejection(error: unknown, elapsedMs: number): CaptureFailure {
  const name = errorName(error);
  const text = textOf(error);
  if (name === "NotSupportedError") return { kind: "unsupported" };
  if (name !== "NotAllowedError") return { kind: "failed", message: text };
  if (/dismissed|denied by user/i.test(text)) return { kind: "cancelled" };
  if (/denied|by system|policy/i.test(text) || elapsedMs < HUMAN_ANSWER_MS) return { kind: "permission" };
  return { kind: "cancelled" };
}

export class WebviewScreenCapture implements ScreenCaptureEngine {
  private stream: MediaStream | null = null;
  private recorder: MediaRecorder | null = null;
  private slices: Blob[] = [];
  private audioContext: AudioContext | null = null;
  private removeEndListener: (() => void) | null = null;
  private readonly clock: PausableClock;
  private readonly callbacks: () => WebviewCaptureCallbacks;
  private readonly now: () => number;

  /** `callbacks` is read at each use, so the page's latest ones apply. */
  constructor(callbacks: () => WebviewCaptureCallbacks = () => ({}), options: { now?: () => number } = {}) {
    this.callbacks = callbacks;
    this.now = options.now ?? (() => Date.now());
    this.clock = new PausableClock(this.now);
  }

  async start(options: ScreenCaptureStartOptions): Promise<ScreenCaptureStartResult> {
    this.slices = [];
    const media = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
    if (!media?.getDisplayMedia) return { ok: false, failure: { kind: "unsupported" } };
    const askedAt = this.now();
    let stream: MediaStream;
    try {
      stream = await media.getDisplayMedia({ video: { frameRate: 30 }, audio: options.systemAudio });
    } catch (error) {
      return { ok: false, failure: mapDisplayCaptureRejection(error, this.now() - askedAt) };
    }
    try {
      return await this.record(stream, options);
    } catch (error) {
      this.release();
      this.recorder = null;
      return { ok: false, failure: { kind: "failed", message: textOf(error) } };
    }
  }

  private async record(stream: MediaStream, options: ScreenCaptureStartOptions): Promise<ScreenCaptureStartResult> {
    this.stream = stream;
    const video = stream.getVideoTracks()[0];
    if (video) {
      const ended = () => {
        if (this.recorder && this.recorder.state !== "inactive") options.onEnded("unknown");
      };
      video.addEventListener("ended", ended);
      this.removeEndListener = () => video.removeEventListener("ended", ended);
    }
    const tracks: MediaStreamTrack[] = [...stream.getVideoTracks()];
    let systemLevels: AnalyserNode | null = null;
    if (options.systemAudio || options.micEnabled) {
      const context = new AudioContext();
      this.audioContext = context;
      const destination = context.createMediaStreamDestination();
      if (options.systemAudio) systemLevels = await this.routeSystemAudio(context, destination, stream, options);
      if (options.micEnabled && options.micStream) {
        context.createMediaStreamSource(options.micStream).connect(destination);
        for (const track of options.micStream.getAudioTracks()) {
          track.addEventListener("ended", () => options.onMicLost?.("disconnected"), { once: true });
        }
      }
      tracks.push(...destination.stream.getAudioTracks());
    }
    const mimeType = recordingMediaType();
    const settings = video?.getSettings() ?? {};
    const videoBitsPerSecond = videoBitRate({ width: settings.width ?? 0, height: settings.height ?? 0 }, options.quality);
    const recorder = new MediaRecorder(new MediaStream(tracks), { mimeType, videoBitsPerSecond });
    this.recorder = recorder;
    recorder.ondataavailable = (event) => {
      if (event.data.size === 0) return;
      this.slices.push(event.data);
      options.onChunk?.(this.slices.length - 1, event.data, recorder.mimeType || mimeType);
    };
    recorder.start(SLICE_MS);
    this.clock.start();
    return { ok: true, preview: { kind: "stream", stream }, systemLevels };
  }

  /** The bridge's audio, or the display's own; answers the level analyser, or null when none is routed. */
  private async routeSystemAudio(
    context: AudioContext,
    destination: MediaStreamAudioDestinationNode,
    stream: MediaStream,
    options: ScreenCaptureStartOptions,
  ): Promise<AnalyserNode | null> {
    const { onStartSystemAudio, onStopSystemAudio, checkSystemAudioPermission } = this.callbacks();
    if (onStartSystemAudio) {
      const bridged = await onStartSystemAudio();
      if (bridged.ok) {
        const analyser = createLevelAnalyser(context);
        context.createMediaStreamSource(bridged.stream).connect(analyser);
        analyser.connect(destination);
        return analyser;
      }
      log.error("System audio capture failed to start", bridged.message);
      await onStopSystemAudio?.();
      // A failing permission query fails the whole start.
      const granted = checkSystemAudioPermission ? await checkSystemAudioPermission() : true;
      options.onSystemAudioUnavailable?.(granted);
      return null;
    }
    const audioTracks = stream.getAudioTracks();
    if (audioTracks.length === 0) return null;
    const analyser = createLevelAnalyser(context);
    context.createMediaStreamSource(new MediaStream(audioTracks)).connect(analyser);
    analyser.connect(destination);
    return analyser;
  }

  async pause(): Promise<void> {
    if (this.recorder?.state !== "recording") return;
    this.recorder.pause();
    this.clock.pause();
  }

  async resume(): Promise<void> {
    if (this.recorder?.state !== "paused") return;
    this.recorder.resume();
    this.clock.resume();
  }

  async finish(): Promise<ScreenCaptureFinish> {
    const recorder = this.recorder;
    if (!recorder) throw new Error("No recording to finish");
    if (recorder.state !== "inactive") {
      await new Promise<void>((resolve) => {
        recorder.addEventListener("stop", () => resolve(), { once: true });
        recorder.stop();
      });
    }
    this.clock.pause();
    const durationMs = this.clock.elapsedMs();
    const mimeType = recorder.mimeType || recordingMediaType();
    const blob = new Blob(this.slices, { type: mimeType });
    this.release();
    return { kind: "blob", blob, mimeType, durationMs };
  }

  async discard(): Promise<void> {
    this.stopRecorder();
    this.release();
    this.clock.reset();
  }

  async getElapsedMs(): Promise<number> {
    return this.clock.elapsedMs();
  }

  dispose(): void {
    this.stopRecorder();
    this.release();
    this.clock.reset();
    this.recorder = null;
  }

  private stopRecorder(): void {
    const recorder = this.recorder;
    if (!recorder || recorder.state === "inactive") return;
    recorder.ondataavailable = null;
    recorder.stop();
  }

  private release(): void {
    this.removeEndListener?.();
    this.removeEndListener = null;
    for (const track of this.stream?.getTracks() ?? []) track.stop();
    this.stream = null;
    const { onStopSystemAudio } = this.callbacks();
    if (onStopSystemAudio) void Promise.resolve(onStopSystemAudio()).catch(() => undefined);
    const context = this.audioContext;
    this.audioContext = null;
    if (context && context.state !== "closed") void context.close().catch(() => undefined);
  }
}
