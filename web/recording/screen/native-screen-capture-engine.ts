// The screen capture engine inside the desktop host: the host records the chosen source into a
// file; this side sends the commands, shows the preview frames the host streams, reads the level
// bands and turns the recorder's events into the page's callbacks. Flags keep every path safe
// against a discard, dispose or finish that arrives while a start or finish awaits the host.
import { createLogger } from "../../app/core/logger.ts";
import { call, Channel, HOST_EVENTS, listenToHost, valueOrThrow, type UnlistenFn } from "../../app/desktop/index.ts";
import {
  deleteRecordingFile,
  recordingLevelsEventSchema,
  recordingStateEventSchema,
  type FinishScreenRecordingOutcome,
} from "../../app/services/recording-files.ts";
import { resolveNativeMicrophone } from "./native-microphone.ts";
import type {
  CaptureFailure,
  LevelReader,
  ScreenCaptureEngine,
  ScreenCaptureFinish,
  ScreenCaptureStartOptions,
  ScreenCaptureStartResult,
} from "./screen-capture-engine.ts";

const log = createLogger("NativeScreenCapture");
const LEVEL_BINS = 16;
const START_ERROR_KINDS: Record<string, CaptureFailure["kind"]> = {
  permission: "permission",
  sourceNotFound: "source-gone",
  lowDisk: "low-disk",
  failed: "failed",
};

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error !== null && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") return (error as { message: string }).message;
  try {
    const json = JSON.stringify(error);
    if (json !== undefined) return json;
  } catch {
    // not serialisable: its string form below
  }
  return String(error);
}

/** A rejection of start_screen_recording as the page's failure. */
export function mapStartFailure(error: unknown): CaptureFailure {
  // `call` keeps the host's structured refusal as the Error's cause.
  const record = error instanceof Error && error.cause !== undefined ? error.cause : error;
  if (record !== null && typeof record === "object") {
    const { kind, message } = record as { kind?: unknown; message?: unknown };
    if (typeof kind === "string" && typeof message === "string" && kind in START_ERROR_KINDS) {
      const mapped = START_ERROR_KINDS[kind]!;
      return mapped === "failed" ? { kind: "failed", message } : { kind: mapped };
    }
  }
  return { kind: "failed", message: errorText(error) };
}

/** A preview message as JPEG bytes: raw bytes or a list of byte values; anything else is null. */
function frameBytes(message: unknown): Uint8Array | null {
  if (message instanceof ArrayBuffer) return new Uint8Array(message);
  if (ArrayBuffer.isView(message)) return new Uint8Array(message.buffer, message.byteOffset, message.byteLength);
  if (Array.isArray(message) && message.every((value) => typeof value === "number")) return Uint8Array.from(message as number[]);
  return null;
}

/** The level bands as an analyser's byte spectrum of 16 bins. */
export function bandsReader(bands: () => readonly number[]): LevelReader {
  return {
    frequencyBinCount: LEVEL_BINS,
    getByteFrequencyData(array: Uint8Array) {
      const values = bands();
      const count = Math.min(array.length, LEVEL_BINS);
      for (let index = 0; index < count; index += 1) {
        const band = values[index] ?? 0;
        array[index] = Math.round(255 * Math.min(1, Math.max(0, Number.isFinite(band) ? band : 0)));
      }
    },
  };
}

export interface NativeScreenCaptureEngineOptions {
  recordingId: string;
  /** Lets the user pick a source; null when they cancel. */
  requestSource: () => Promise<string | null>;
}

export class NativeScreenCaptureEngine implements ScreenCaptureEngine {
  private readonly recordingId: string;
  private readonly requestSource: () => Promise<string | null>;
  private running = false;
  private finished = false;
  private disposed = false;
  private endNotified = false;
  private startSettled = false;
  private finishing = false;
  private pendingEndReason: string | null = null;
  private startOptions: ScreenCaptureStartOptions | null = null;
  private latestFrame: Blob | null = null;
  private frameSubscriber: ((frame: Blob) => void) | null = null;
  private systemBands: readonly number[] = [];
  private previewWanted = false;
  private previewSent: boolean | null = null;
  private previewChain: Promise<unknown> = Promise.resolve();
  private ackErrorLogged = false;
  private unlistenState: UnlistenFn | null = null;
  private unlistenLevels: UnlistenFn | null = null;
  private unlistenVisibility: (() => void) | null = null;
  private channel: Channel<unknown> | null = null;

  constructor({ recordingId, requestSource }: NativeScreenCaptureEngineOptions) {
    this.recordingId = recordingId;
    this.requestSource = requestSource;
  }

  async start(options: ScreenCaptureStartOptions): Promise<ScreenCaptureStartResult> {
    this.releaseAll();
    this.disposed = false;
    this.startSettled = false;
    this.finishing = false;
    this.pendingEndReason = null;
    this.startOptions = options;
    const cancelled = (): ScreenCaptureStartResult => {
      this.startSettled = true;
      return { ok: false, failure: { kind: "cancelled" } };
    };

    const sourceId = await this.requestSource();
    if (sourceId === null || this.disposed) return cancelled();

    let micDeviceUid: string | null = null;
    let micDegraded = false;
    if (options.micEnabled) {
      const mic = await resolveNativeMicrophone(options.micDeviceId, options.micDevices);
      micDeviceUid = mic.uid;
      micDegraded = mic.degraded;
    }
    if (this.disposed) return cancelled();

    this.endNotified = false;
    this.unlistenLevels = listenToHost(HOST_EVENTS.screenRecordingLevels, ({ payload }) => {
      const levels = recordingLevelsEventSchema.safeParse(payload);
      if (levels.success && levels.data.source === "system") this.systemBands = levels.data.bands;
    });
    this.unlistenState = listenToHost(HOST_EVENTS.screenRecordingState, ({ payload }) => this.onStateEvent(payload));
    if (this.disposed) {
      this.releaseAll();
      return cancelled();
    }

    const channel = new Channel<unknown>((message) => this.onPreviewMessage(message));
    this.channel = channel;
    const outcome = await call("start_screen_recording", {
      options: { recordingId: this.recordingId, sourceId, systemAudio: options.systemAudio, micDeviceUid, quality: options.quality },
      preview: channel,
    });
    if (!outcome.ok) {
      this.startSettled = true;
      this.releaseAll();
      return { ok: false, failure: mapStartFailure(outcome.error) };
    }
    if (this.disposed) {
      this.startSettled = true;
      this.releaseAll();
      await this.handOff();
      return { ok: false, failure: { kind: "cancelled" } };
    }

    this.running = true;
    this.finished = false;
    this.startSettled = true;
    this.deliverHeldReasonLater();

    const visibility = () => {
      if (this.frameSubscriber) this.updatePreviewWanted();
    };
    document.addEventListener("visibilitychange", visibility);
    this.unlistenVisibility = () => document.removeEventListener("visibilitychange", visibility);

    if (micDegraded) options.onMicLost?.("fallbackDefault");
    return {
      ok: true,
      preview: { kind: "frames", subscribe: (onFrame) => this.subscribe(onFrame) },
      systemLevels: options.systemAudio ? bandsReader(() => this.systemBands) : null,
    };
  }

  async pause(): Promise<void> {
    const outcome = await call("pause_screen_recording");
    if (!outcome.ok) log.error("Pause failed", outcome.error);
  }

  async resume(): Promise<void> {
    const outcome = await call("resume_screen_recording");
    if (!outcome.ok) log.error("Resume failed", outcome.error);
  }

  async finish(): Promise<ScreenCaptureFinish> {
    this.finishing = true;
    const outcome = await call("finish_screen_recording");
    if (!outcome.ok) {
      this.finishing = false;
      this.deliverHeldReasonLater();
      throw outcome.error;
    }
    this.running = false;
    this.finishing = false;
    this.finished = true;
    this.pendingEndReason = null;
    this.releaseAll();
    const result: FinishScreenRecordingOutcome = outcome.value;
    return { kind: "native", ...result };
  }

  async discard(): Promise<void> {
    this.disposed = true;
    if (this.running) {
      this.running = false;
      this.releaseAll();
      await call("cancel_screen_recording");
      return;
    }
    if (this.finished) {
      this.finished = false;
      this.releaseAll();
      await deleteRecordingFile(this.recordingId);
      return;
    }
    this.releaseAll();
  }

  async getElapsedMs(): Promise<number> {
    return valueOrThrow(await call("screen_recording_elapsed_ms"));
  }

  dispose(): void {
    this.disposed = true;
    const wasRunning = this.running;
    this.running = false;
    this.releaseAll();
    if (wasRunning) void this.handOff();
  }

  /** Finishes the host's recording so its file stays for the upload queue or the salvage. */
  private async handOff(): Promise<void> {
    const outcome = await call("finish_screen_recording");
    if (!outcome.ok) log.error("Failed to salvage an abandoned start", outcome.error);
  }

  private onStateEvent(payload: unknown): void {
    const parsed = recordingStateEventSchema.safeParse(payload);
    if (!parsed.success) return;
    const event = parsed.data;
    const options = this.startOptions;
    switch (event.state) {
      case "micLost":
        options?.onMicLost?.(event.reason);
        return;
      case "stalled":
      case "lowDisk":
        options?.onWarning?.(event);
        return;
      case "stopped":
      case "failed":
        this.endWith(event.reason);
    }
  }

  /** "stopped"/"failed": held while a start or a finish is in flight, else delivered once. */
  private endWith(reason: string): void {
    if (this.finishing || !this.startSettled) {
      this.pendingEndReason = reason;
      return;
    }
    if (this.endNotified || this.disposed) return;
    this.endNotified = true;
    this.startOptions?.onEnded(reason);
  }

  private deliverHeldReasonLater(): void {
    if (this.pendingEndReason === null) return;
    setTimeout(() => {
      const reason = this.pendingEndReason;
      if (reason === null || this.finished) {
        this.pendingEndReason = null;
        return;
      }
      if (this.finishing) return; // held again until that finish answers
      this.pendingEndReason = null;
      this.endWith(reason);
    }, 0);
  }

  private onPreviewMessage(message: unknown): void {
    // Acknowledged first, so a slow decode never holds back the host's next frame.
    void call("acknowledge_preview_frame").then((outcome) => {
      if (!outcome.ok && !this.ackErrorLogged) {
        this.ackErrorLogged = true;
        log.warn("Preview frame acknowledgement was rejected", outcome.error);
      }
    });
    const bytes = frameBytes(message);
    if (!bytes) return;
    const frame = new Blob([bytes as Uint8Array<ArrayBuffer>], { type: "image/jpeg" });
    this.latestFrame = frame;
    this.frameSubscriber?.(frame);
  }

  private subscribe(onFrame: (frame: Blob) => void): () => void {
    this.frameSubscriber = onFrame;
    this.updatePreviewWanted();
    if (this.latestFrame) onFrame(this.latestFrame);
    return () => {
      if (this.frameSubscriber !== onFrame) return;
      this.frameSubscriber = null;
      this.updatePreviewWanted();
    };
  }

  private updatePreviewWanted(): void {
    this.previewWanted = this.frameSubscriber !== null && !document.hidden;
    if (this.previewWanted === this.previewSent) return;
    const enabled = this.previewWanted;
    this.previewSent = enabled;
    // One chain, so the host sees the changes in order; failures change nothing here.
    this.previewChain = this.previewChain.then(() => call("set_screen_recording_preview_enabled", { enabled })).catch(() => undefined);
  }

  private releaseAll(): void {
    this.unlistenState?.();
    this.unlistenLevels?.();
    this.unlistenVisibility?.();
    this.unlistenState = null;
    this.unlistenLevels = null;
    this.unlistenVisibility = null;
    if (this.channel) this.channel.onmessage = () => {};
    this.channel = null;
    this.latestFrame = null;
    this.frameSubscriber = null;
    this.systemBands = [];
    this.previewSent = null;
  }
}
