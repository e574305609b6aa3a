// The screen recording's quality presets, the encoding bounds both capture engines share, and the
// size of an hour of recording on this display.
import { RECORDING_QUALITIES, type RecordingQuality } from "../../app/stores/screen-recording-preferences-store.ts";

export { RECORDING_QUALITIES, type RecordingQuality };

export interface QualityPreset {
  /** 0: no cap. */
  maxLongSidePixels: number;
  bitsPerPixelPerFrame: number;
  minimumBitRate: number;
  labelKey: string;
  descriptionKey: string;
}

export const QUALITY_PRESETS: Readonly<Record<RecordingQuality, QualityPreset>> = {
  smaller: {
    maxLongSidePixels: 1920,
    bitsPerPixelPerFrame: 0.04,
    minimumBitRate: 1_500_000,
    labelKey: "recording.qualitySmaller",
    descriptionKey: "recording.qualitySmallerDescription",
  },
  balanced: {
    maxLongSidePixels: 2560,
    bitsPerPixelPerFrame: 0.05,
    minimumBitRate: 1_500_000,
    labelKey: "recording.qualityBalanced",
    descriptionKey: "recording.qualityBalancedDescription",
  },
  sharper: {
    maxLongSidePixels: 0,
    bitsPerPixelPerFrame: 0.08,
    minimumBitRate: 3_000_000,
    labelKey: "recording.qualitySharper",
    descriptionKey: "recording.qualitySharperDescription",
  },
};

export const MAX_VIDEO_BIT_RATE = 25_000_000;
export const MAX_FRAME_WIDTH = 4096;
export const MAX_FRAME_HEIGHT = 2304;
export const SYSTEM_AUDIO_BIT_RATE = 192_000;
export const MICROPHONE_BIT_RATE = 96_000;
export const FRAMES_PER_SECOND = 30;

export interface FrameSize {
  width: number;
  height: number;
}

/** The frame the native engine encodes: within the bounds and the preset's cap, even sides. */
export function cappedFrameSize(display: FrameSize, quality: RecordingQuality): FrameSize {
  const w = Math.max(display.width, 2);
  const h = Math.max(display.height, 2);
  const cap = QUALITY_PRESETS[quality].maxLongSidePixels;
  const scale = Math.min(1, MAX_FRAME_WIDTH / w, MAX_FRAME_HEIGHT / h, cap > 0 ? cap / Math.max(w, h) : 1);
  const side = (value: number) => Math.max(2, Math.round(value * scale) & ~1);
  return { width: side(w), height: side(h) };
}

/** The video bit rate of a frame size under a preset. */
export function videoBitRate(frame: FrameSize, quality: RecordingQuality): number {
  const preset = QUALITY_PRESETS[quality];
  return Math.min(MAX_VIDEO_BIT_RATE, Math.max(preset.minimumBitRate, Math.floor(frame.width * frame.height * FRAMES_PER_SECOND * preset.bitsPerPixelPerFrame)));
}

export interface EstimateInput {
  display: FrameSize;
  quality: RecordingQuality;
  systemAudio: boolean;
  microphone: boolean;
  /** The native engine caps the frame; the browser engine records the display as it is. */
  capsResolution: boolean;
}

export function estimateBytesPerHour({ display, quality, systemAudio, microphone, capsResolution }: EstimateInput): number {
  const frame = capsResolution ? cappedFrameSize(display, quality) : display;
  const bitsPerSecond = videoBitRate(frame, quality) + (systemAudio ? SYSTEM_AUDIO_BIT_RATE : 0) + (microphone ? MICROPHONE_BIT_RATE : 0);
  return (bitsPerSecond / 8) * 3_600;
}

function unitFormat(language: string, unit: "gigabyte" | "megabyte"): Intl.NumberFormat {
  const options: Intl.NumberFormatOptions = { style: "unit", unit, unitDisplay: "short", maximumFractionDigits: 1 };
  try {
    return new Intl.NumberFormat(language, options);
  } catch {
    return new Intl.NumberFormat("en-US", options);
  }
}

/** "2.9 GB" from 10^9 bytes on, else "675 MB", in the language's number format. */
export function formatRecordingSize(bytes: number, language: string): string {
  if (bytes >= 1e9) return unitFormat(language, "gigabyte").format(bytes / 1e9);
  return unitFormat(language, "megabyte").format(bytes / 1e6);
}

/** The display in device pixels (0 × 0 without a window). */
export function displaySizeInDevicePixels(): FrameSize {
  if (typeof window === "undefined" || !window.screen) return { width: 0, height: 0 };
  const ratio = window.devicePixelRatio || 1;
  return { width: Math.round(window.screen.width * ratio), height: Math.round(window.screen.height * ratio) };
}
