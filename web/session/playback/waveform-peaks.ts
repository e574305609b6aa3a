// Downloading a recording once and reducing it to the waveform's peaks.
import { createLogger } from "../../app/core/logger.ts";

const log = createLogger("Waveform");

export const PEAK_COUNT = 8000;
export const DECODE_SAMPLE_RATE = 3000;
/** Beyond this the file is not held in memory for a waveform; it stays flat. */
export const MAX_WAVEFORM_BYTES = 512 * 1024 * 1024;
const PROGRESS_EVERY_BUCKETS = 80;

export type WaveformProgress = { phase: "downloading"; percent: number | null } | { phase: "decoding"; percent: number };

export class WaveformTooLargeError extends Error {
  constructor(bytes: number) {
    super(`The recording (${bytes} bytes) is too large for a waveform`);
  }
}

/** A bookmark marker's width in seconds: 8 px of the waveform, and at least 1 s. */
export function markerWidthSeconds(containerWidthPx: number, durationSeconds: number): number {
  const width = containerWidthPx > 0 ? containerWidthPx : 1000;
  return Math.max(1, 8 / (width / durationSeconds));
}

/** Peak i is the largest absolute sample of bucket i. */
export async function computePeaks(samples: Float32Array, onProgress?: (percent: number) => void, signal?: AbortSignal): Promise<Float32Array> {
  const peaks = new Float32Array(PEAK_COUNT);
  const size = Math.max(1, Math.floor(samples.length / PEAK_COUNT));
  for (let bucket = 0; bucket < PEAK_COUNT; bucket += 1) {
    let peak = 0;
    const end = Math.min(samples.length, (bucket + 1) * size);
    for (let index = bucket * size; index < end; index += 1) {
      const value = Math.abs(samples[index]!);
      if (value > peak) peak = value;
    }
    peaks[bucket] = peak;
    if ((bucket + 1) % PROGRESS_EVERY_BUCKETS === 0) {
      onProgress?.(Math.round(((bucket + 1) / PEAK_COUNT) * 100));
      // Gives the page a turn so the progress can show.
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (signal?.aborted) throw new DOMException("Aborted", "AbortError");
    }
  }
  return peaks;
}

/** The whole file, read as a stream; refuses one larger than the waveform may hold. */
export async function downloadMedia(url: string, signal: AbortSignal, onProgress: (percent: number | null) => void): Promise<ArrayBuffer> {
  const response = await fetch(url, { signal });
  if (!response.ok || !response.body) throw new Error(`The recording could not be downloaded (${response.status})`);
  const total = Number(response.headers.get("Content-Length") ?? 0);
  if (total > MAX_WAVEFORM_BYTES) {
    void response.body.cancel().catch(() => undefined);
    throw new WaveformTooLargeError(total);
  }
  const known = Number.isFinite(total) && total > 0;
  onProgress(known ? 0 : null);
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    received += value.byteLength;
    if (received > MAX_WAVEFORM_BYTES) {
      void reader.cancel().catch(() => undefined);
      throw new WaveformTooLargeError(received);
    }
    chunks.push(value);
    onProgress(known ? Math.min(100, Math.round((received / total) * 100)) : null);
  }
  const joined = new Uint8Array(received);
  let offset = 0;
  for (const chunk of chunks) {
    joined.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return joined.buffer;
}

export interface ComputedPeaks {
  peaks: Float32Array;
  /** The decoded audio's length in seconds. */
  duration: number;
}

/** Downloads, decodes at 3,000 Hz in one channel and reduces to peaks; null when it failed or was aborted. */
export async function streamPeaks(url: string, signal: AbortSignal, onProgress: (progress: WaveformProgress) => void): Promise<ComputedPeaks | null> {
  try {
    const bytes = await downloadMedia(url, signal, (percent) => onProgress({ phase: "downloading", percent }));
    if (signal.aborted) return null;
    onProgress({ phase: "decoding", percent: 0 });
    const context = new OfflineAudioContext(1, 1, DECODE_SAMPLE_RATE);
    const audio = await context.decodeAudioData(bytes);
    if (signal.aborted) return null;
    const peaks = await computePeaks(audio.getChannelData(0), (percent) => onProgress({ phase: "decoding", percent }), signal);
    return signal.aborted ? null : { peaks, duration: audio.duration };
  } catch (error) {
    if (!signal.aborted) log.warn("Failed to stream and compute waveform peaks", error);
    return null;
  }
}
