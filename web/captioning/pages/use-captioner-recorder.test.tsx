import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeAudioContext, FakeMediaDevices, FakeMediaRecorder, installMediaDoubles } from "../../recording/audio/audio-test-doubles.ts";
import { useCaptionerRecorder, type RecorderEnvironment } from "./use-captioner-recorder.ts";

function environment(media: FakeMediaDevices, clock: { now: number }): RecorderEnvironment {
  return {
    getUserMedia: media.getUserMedia,
    createRecorder: (stream, mimeType) => new FakeMediaRecorder(stream, mimeType ? { mimeType } : undefined) as unknown as MediaRecorder,
    isTypeSupported: FakeMediaRecorder.isTypeSupported,
    createAudioContext: () => new FakeAudioContext() as unknown as AudioContext,
    now: () => clock.now,
  };
}

describe("the captioner's recorder", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("keeps the slices, leaves pauses out of the time, and a stop while paused keeps the recorder's last held bytes", async () => {
    const clock = { now: 1_000 };
    const env = environment(installMediaDoubles(), clock);
    const { result } = renderHook(() => useCaptionerRecorder(env));
    await act(() => result.current.start());
    const recorder = FakeMediaRecorder.instances.at(-1)!;
    recorder.slice(5);
    clock.now += 4_000;
    act(() => result.current.pause());
    clock.now += 10_000;
    recorder.held = 3;
    expect(result.current.state).toBe("paused");
    const recording = await act(() => result.current.stop());
    expect(recording).toMatchObject({ durationMs: 4_000, mimeType: "audio/webm;codecs=opus" });
    expect(recording!.audioBlob.size).toBe(8);
    expect(recorder.state).toBe("inactive");
    expect(result.current.state).toBe("inactive");
  });
});
