// What a screen recording page needs of a capture engine; the native one (inside the desktop
// host) and the browser's both offer it.
import type { FinishScreenRecordingOutcome, RecordingStateEvent } from "../../app/services/recording-files.ts";
import type { RecordingQuality } from "../settings/quality-presets.ts";

export type CaptureEndReason = string;

export interface ScreenCaptureStartOptions {
  systemAudio: boolean;
  micEnabled: boolean;
  micStream: MediaStream | null;
  micDeviceId: string | null;
  micDevices: readonly MediaDeviceInfo[];
  quality: RecordingQuality;
  onChunk?: (index: number, blob: Blob, mimeType: string) => void;
  onEnded: (reason: CaptureEndReason) => void;
  onMicLost?: (reason: string) => void;
  onWarning?: (event: RecordingStateEvent) => void;
  onSystemAudioUnavailable?: (permissionGranted: boolean) => void;
}

export type CapturePreview =
  | { kind: "frames"; subscribe: (onFrame: (jpeg: Blob) => void) => () => void }
  | { kind: "stream"; stream: MediaStream };

/** An analyser-shaped reader of the system-audio level. */
export interface LevelReader {
  readonly frequencyBinCount: number;
  getByteFrequencyData(array: Uint8Array): void;
}

export type CaptureFailure =
  | { kind: "cancelled" | "permission" | "source-gone" | "low-disk" | "unsupported" }
  | { kind: "failed"; message: string };

export type ScreenCaptureStartResult =
  | { ok: true; preview: CapturePreview; systemLevels: LevelReader | null }
  | { ok: false; failure: CaptureFailure };

export type ScreenCaptureFinish =
  | ({ kind: "native" } & FinishScreenRecordingOutcome)
  | { kind: "blob"; blob: Blob; mimeType: string; durationMs: number };

export interface ScreenCaptureEngine {
  start(options: ScreenCaptureStartOptions): Promise<ScreenCaptureStartResult>;
  pause(): Promise<void>;
  resume(): Promise<void>;
  /** Rejects when the recording could not be finished. */
  finish(): Promise<ScreenCaptureFinish>;
  discard(): Promise<void>;
  getElapsedMs(): Promise<number>;
  dispose(): void;
}
