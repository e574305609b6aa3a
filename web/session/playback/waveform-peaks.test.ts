import { afterEach, describe, expect, it, vi } from "vitest";
import { computePeaks, downloadMedia, markerWidthSeconds, MAX_WAVEFORM_BYTES, PEAK_COUNT, WaveformTooLargeError } from "./waveform-peaks.ts";

it.each([
  [500, 3600, 57.6],
  [500, 60, 1],
  [0, 3600, 28.8],
])("a marker at %d px over %d s is %d s wide", (width, duration, seconds) => {
  expect(markerWidthSeconds(width, duration)).toBeCloseTo(seconds, 6);
});

it("takes the largest absolute sample of each bucket", async () => {
  const samples = new Float32Array(PEAK_COUNT * 3);
  samples[4] = -0.8;
  samples[5] = 0.3;
  samples[PEAK_COUNT * 3 - 1] = 0.5;
  const progress: number[] = [];
  const peaks = await computePeaks(samples, (percent) => progress.push(percent));
  expect(peaks).toHaveLength(PEAK_COUNT);
  expect([peaks[0], peaks[1], peaks[2], peaks[PEAK_COUNT - 1]]).toEqual([0, Math.fround(0.8), 0, 0.5]);
  expect(progress).toHaveLength(100);
  expect(progress.at(-1)).toBe(100);
  // Fewer samples than peaks: one sample per bucket, the rest stay flat.
  expect(Array.from((await computePeaks(Float32Array.from([0.25, -0.5]))).slice(0, 3))).toEqual([0.25, 0.5, 0]);
});

describe("downloading", () => {
  afterEach(() => vi.unstubAllGlobals());

  /** A response streaming `chunks` chunks of `size` bytes, with the given headers. */
  function serve(chunks: number, size: number, headers: Record<string, string>) {
    let sent = 0;
    const cancel = vi.fn();
    // One buffer sent again and again: the test holds no more than one chunk.
    const chunk = new Uint8Array(size);
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        if (sent === chunks) controller.close();
        else {
          sent += 1;
          controller.enqueue(chunk);
        }
      },
      cancel,
    });
    vi.stubGlobal("fetch", vi.fn(async () => new Response(body, { status: 200, headers })));
    return { cancel, sent: () => sent };
  }

  it("reports percentages only with a length", async () => {
    const seen: (number | null)[] = [];
    serve(4, 10, { "Content-Length": "40" });
    expect((await downloadMedia("http://x/a", new AbortController().signal, (percent) => seen.push(percent))).byteLength).toBe(40);
    expect(seen).toEqual([0, 25, 50, 75, 100]);
    seen.length = 0;
    serve(3, 10, {});
    await downloadMedia("http://x/a", new AbortController().signal, (percent) => seen.push(percent));
    expect(seen).toEqual([null, null, null, null]);
  });

  it("refuses a file over the limit by its length or by the bytes received, without holding it", async () => {
    const declared = serve(1, 1, { "Content-Length": String(MAX_WAVEFORM_BYTES + 1) });
    await expect(downloadMedia("http://x/a", new AbortController().signal, () => {})).rejects.toBeInstanceOf(WaveformTooLargeError);
    expect(declared.sent()).toBeLessThanOrEqual(1);

    const chunk = 64 * 1024 * 1024;
    const streamed = serve(20, chunk, {});
    await expect(downloadMedia("http://x/a", new AbortController().signal, () => {})).rejects.toBeInstanceOf(WaveformTooLargeError);
    expect(streamed.sent()).toBeLessThanOrEqual(MAX_WAVEFORM_BYTES / chunk + 2);
    expect(streamed.cancel).toHaveBeenCalled();
  });
});
