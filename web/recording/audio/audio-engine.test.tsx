// The audio engine: the pausable clock, the parked recording's pause toggle, the microphone rules
// and list, and the recorder's slices, keys, restored recordings and parking.
import { act, cleanup, renderHook } from "@testing-library/react";
import type { TFunction } from "i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeMediaRecorder, device, installMediaDoubles, removeMediaDevices, type FakeMediaDevices } from "./audio-test-doubles.ts";
import {
  audioRecordingClock,
  getBackgroundAudioRecording,
  parkBackgroundAudioRecording,
  resetBackgroundAudioRecording,
  toggleBackgroundAudioPause,
} from "./background-recording.ts";
import { PausableClock } from "./pausable-clock.ts";
import {
  choosePreferredInputDevice,
  errorName,
  isSelectableInputDevice,
  microphoneLabel,
  PREFERRED_INPUT_DEVICE_KEY,
  readPreferredInputDevice,
  shouldSwitchInputDevice,
} from "./preferred-input-device.ts";
import { useAudioInputDevices } from "./use-audio-input-devices.ts";
import { chooseAudioMimeType, useAudioRecording } from "./use-audio-recording.ts";

const warn = vi.hoisted(() => vi.fn());
vi.mock("../../app/core/logger.ts", async (original) => ({
  ...(await original<typeof import("../../app/core/logger.ts")>()),
  createLogger: () => ({ debug: () => {}, info: () => {}, warn, error: () => {} }),
}));

let media: FakeMediaDevices;
beforeEach(() => {
  media = installMediaDoubles();
  localStorage.clear();
  warn.mockClear();
});
afterEach(() => {
  // Unmounted first: a recording hook parks its recorder at unmount.
  cleanup();
  resetBackgroundAudioRecording();
  vi.useRealTimers();
});

describe("PausableClock", () => {
  it("leaves pauses out and never answers a negative time", () => {
    let now = 1_000;
    const clock = new PausableClock(() => now);
    expect(clock.elapsedMs()).toBe(0);
    clock.start();
    now += 30_000;
    clock.pause();
    clock.pause();
    now += 10_000;
    expect(clock.elapsedSeconds()).toBe(30);
    clock.resume();
    now += 30_000;
    expect(clock.elapsedMs()).toBe(60_000);
    now = 0; // the system clock was set back
    expect(clock.elapsedMs()).toBe(0);
    clock.reset();
    expect(clock.isRunning).toBe(false);
  });
});

describe("toggleBackgroundAudioPause", () => {
  const recorderIn = (state: RecordingState) => {
    const recorder = new FakeMediaRecorder({} as MediaStream);
    recorder.state = state;
    return recorder;
  };
  it.each([
    ["a recording recorder", "recording", "paused", "paused"],
    ["a paused recorder", "paused", "recording", "recording"],
    ["a stopped recorder (counts as none)", "inactive", "paused", "inactive"],
  ] as const)("with %s answers %s", (_name, state, answer, after) => {
    const recorder = recorderIn(state);
    parkBackgroundAudioRecording({ mediaRecorder: recorder as unknown as MediaRecorder });
    expect(toggleBackgroundAudioPause()).toBe(answer);
    expect(recorder.state).toBe(after);
  });

  it("answers paused without a recorder", () => {
    expect(toggleBackgroundAudioPause()).toBe("paused");
  });
});

describe("the microphone rules", () => {
  const t = ((key: string, values: { id: string }) => `${key}:${values.id}`) as unknown as TFunction;
  it("lists real devices only, chooses stored, else reported, else first, and labels unnamed ones", () => {
    expect(["default", "communications", "", null, "abc"].map((id) => isSelectableInputDevice(id))).toEqual([false, false, false, false, true]);
    const devices = [device("a"), device("b")];
    expect(choosePreferredInputDevice(devices, "b", "a")).toBe("b");
    expect(choosePreferredInputDevice(devices, "gone", "a")).toBe("a");
    expect(choosePreferredInputDevice(devices, "gone", "gone-too")).toBe("a");
    expect(choosePreferredInputDevice([], "b", "a")).toBe("");
    expect(microphoneLabel(device("0123456789abcdef", ""), t)).toBe("recording.unnamedMicrophone:01234567");
    expect(microphoneLabel(device("x", "Headset"), t)).toBe("Headset");
  });

  it.each([
    ["", "a", false],
    ["a", "a", false],
    ["a", "b", true],
    ["a", "default", true],
    ["a", "", true],
  ])("switches from the default %s/%s: %s", (selected, reported, wanted) => {
    expect(shouldSwitchInputDevice(selected, reported)).toBe(wanted);
  });

  it("reads no preferred microphone when storage throws, and names errors", () => {
    const getItem = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readPreferredInputDevice()).toBeNull();
    getItem.mockRestore();
    expect(warn).toHaveBeenCalledWith("localStorage unavailable", expect.any(Error));
    expect([errorName(new DOMException("x", "NotFoundError")), errorName("text"), errorName({ name: 3 })]).toEqual(["NotFoundError", "", ""]);
  });
});

describe("useAudioInputDevices", () => {
  it("lists selectable inputs and selects the stored one, else the browser's pick", async () => {
    media.list = [device("default"), device("communications"), device("cam", "Camera", "videoinput"), device("a"), device("b")];
    media.picked = "b";
    const { result } = renderHook(() => useAudioInputDevices());
    await vi.waitFor(() => expect(result.current.status).toBe("ready"));
    expect(result.current.devices.map((entry) => entry.deviceId)).toEqual(["a", "b"]);
    expect(result.current.selectedDeviceId).toBe("b");
    expect(result.current.reportedDefaultDeviceId).toBe("b");
    // The permission stream was stopped at once.
    const permission = (await media.getUserMedia.mock.results[0]!.value) as unknown as { tracks: { stopped: boolean }[] };
    expect(permission.tracks[0]!.stopped).toBe(true);

    act(() => result.current.selectDevice("a"));
    expect(localStorage.getItem(PREFERRED_INPUT_DEVICE_KEY)).toBe("a");
    const again = renderHook(() => useAudioInputDevices());
    await vi.waitFor(() => expect(again.result.current.selectedDeviceId).toBe("a"));
  });

  it("moves the selection on a device change only when its device is gone, and drops a late older answer", async () => {
    media.list = [device("a"), device("b"), device("c")];
    localStorage.setItem(PREFERRED_INPUT_DEVICE_KEY, "c");
    const { result } = renderHook(() => useAudioInputDevices());
    await vi.waitFor(() => expect(result.current.selectedDeviceId).toBe("c"));

    media.list = [device("a"), device("c"), device("d")];
    await act(async () => void media.dispatchEvent(new Event("devicechange")));
    expect(result.current.devices.map((entry) => entry.deviceId)).toEqual(["a", "c", "d"]);
    expect(result.current.selectedDeviceId).toBe("c");

    media.list = [device("a"), device("d")];
    await act(async () => void media.dispatchEvent(new Event("devicechange")));
    expect(result.current.selectedDeviceId).toBe("a");

    let releaseOld!: (list: MediaDeviceInfo[]) => void;
    media.enumerateDevices.mockImplementationOnce(() => new Promise((resolve) => (releaseOld = resolve)));
    await act(async () => void media.dispatchEvent(new Event("devicechange")));
    media.list = [device("d")];
    await act(async () => void media.dispatchEvent(new Event("devicechange")));
    await act(async () => releaseOld([device("a"), device("old")]));
    expect(result.current.devices.map((entry) => entry.deviceId)).toEqual(["d"]);
    expect(result.current.selectedDeviceId).toBe("d");
  });

  it.each([
    ["NotFoundError", "ready"],
    ["NotAllowedError", "unavailable"],
    ["NotReadableError", "unavailable"],
  ])("answers %s with %s", async (name, status) => {
    media.getUserMedia.mockRejectedValueOnce(new DOMException("no", name));
    const { result } = renderHook(() => useAudioInputDevices());
    await vi.waitFor(() => expect(result.current.status).toBe(status));
    expect(result.current.devices).toEqual([]);
    expect(warn).toHaveBeenCalledWith("Failed to enumerate audio input devices", expect.anything());
  });

  it("is unavailable without media devices", () => {
    removeMediaDevices();
    const { result } = renderHook(() => useAudioInputDevices());
    expect(result.current.status).toBe("unavailable");
    expect(warn).toHaveBeenCalledWith("navigator.mediaDevices unavailable - audio input selection disabled");
  });
});

describe("useAudioRecording", () => {
  async function readyRecorder(options: Parameters<typeof useAudioRecording>[0] = {}) {
    media.list = [device("a")];
    const hook = renderHook(() => useAudioRecording(options));
    await vi.waitFor(() => expect(hook.result.current.analyserNode).not.toBeNull());
    return hook;
  }
  const pressSpace = (target: EventTarget = document.body) =>
    act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { code: "Space", bubbles: true, cancelable: true })));

  it("keeps and reports non-empty slices only, at consecutive positions", async () => {
    const onRecordingChunkAvailable = vi.fn();
    const { result } = await readyRecorder({ onRecordingChunkAvailable });
    act(() => result.current.syncTitle("Lecture"));
    act(() => result.current.handleToggleRecording());
    const recorder = FakeMediaRecorder.instances.at(-1)!;
    expect(recorder.mimeType).toBe("audio/webm;codecs=opus");
    for (const size of [3, 0, 5]) recorder.slice(size);
    expect(onRecordingChunkAvailable.mock.calls.map(([index, data, type, title]) => [index, (data as Blob).size, type, title])).toEqual([
      [0, 3, "audio/webm;codecs=opus", "Lecture"],
      [1, 5, "audio/webm;codecs=opus", "Lecture"],
    ]);
    const finished = await act(() => result.current.finaliseRecording());
    expect(finished.audioBlob.size).toBe(8);
  });

  it("a recording finished while paused keeps what the recorder held of its last slice", async () => {
    const { result } = await readyRecorder();
    act(() => result.current.handleToggleRecording());
    const recorder = FakeMediaRecorder.instances.at(-1)!;
    recorder.slice(5);
    recorder.held = 3;
    act(() => result.current.handleToggleRecording());
    expect(recorder.state).toBe("paused");
    const finished = await act(() => result.current.finaliseRecording());
    expect(finished.audioBlob.size).toBe(8);
    expect(recorder.state).toBe("inactive");
  });

  it.each([
    [["audio/webm;codecs=opus", "audio/webm", "audio/mp4"], "audio/webm;codecs=opus"],
    [["audio/webm", "audio/mp4"], "audio/webm"],
    [["audio/mp4"], "audio/mp4"],
  ])("records with %j as %s", (supported, chosen) => {
    expect(chooseAudioMimeType((type) => supported.includes(type))).toBe(chosen);
  });

  it("starts on a recorder that offers only MP4 and keeps that type with the slices", async () => {
    FakeMediaRecorder.supported = new Set(["audio/mp4"]);
    const onRecordingChunkAvailable = vi.fn();
    const { result } = await readyRecorder({ onRecordingChunkAvailable });
    act(() => result.current.handleToggleRecording());
    FakeMediaRecorder.instances.at(-1)!.slice(4);
    expect(onRecordingChunkAvailable).toHaveBeenCalledWith(0, expect.any(Blob), "audio/mp4", "");
    expect((await act(() => result.current.finaliseRecording())).mimeType).toBe("audio/mp4");
  });

  it("toggles with Space from the page only, and pauses the clock", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    const onRecordingStateChange = vi.fn();
    const { result } = await readyRecorder({ onRecordingStateChange });
    await pressSpace();
    expect(result.current.recordingState).toBe("recording");
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(result.current.elapsedSeconds).toBe(3);
    const field = document.body.appendChild(document.createElement("input"));
    await pressSpace(field);
    expect(result.current.recordingState).toBe("recording");
    await pressSpace();
    expect(result.current.recordingState).toBe("paused");
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    await pressSpace();
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(result.current.elapsedSeconds).toBe(5);
    expect((await act(() => result.current.finaliseRecording())).durationMs).toBe(5_000);
    expect(onRecordingStateChange.mock.calls.map(([state]) => state)).toEqual(["recording", "paused", "recording"]);
    field.remove();
  });

  it("with a restored recording, ignores Space and Record and answers its blob", async () => {
    const blob = new Blob([new Uint8Array(7)], { type: "audio/webm" });
    const { result } = await readyRecorder({ recoveredSession: { blob, title: "Restored", durationSeconds: 42 } });
    expect(result.current.recordingState).toBe("paused");
    await pressSpace();
    act(() => result.current.handleToggleRecording());
    expect(FakeMediaRecorder.instances).toHaveLength(0);
    const finished = await act(() => result.current.finaliseRecording());
    expect([finished.audioBlob.size, finished.durationMs, finished.mimeType]).toEqual([7, 42_000, "audio/webm"]);
  });

  it("parks a running recording at unmount and a remount takes up the same recorder, slices, state and time", async () => {
    const onRecordingStateChange = vi.fn();
    const first = await readyRecorder({ onRecordingStateChange });
    act(() => first.result.current.handleToggleRecording());
    const recorder = FakeMediaRecorder.instances.at(-1)!;
    recorder.slice(2);
    first.unmount();
    expect(getBackgroundAudioRecording().mediaRecorder).toBe(recorder);
    expect(onRecordingStateChange).toHaveBeenLastCalledWith("recording", 0, "");
    // While parked, slices go on to the same list.
    recorder.slice(3);
    expect(getBackgroundAudioRecording().chunks.map((chunk) => chunk.size)).toEqual([2, 3]);

    const parkedAtRender: boolean[] = [];
    const second = renderHook(() => {
      const hook = useAudioRecording({ getBackgroundElapsedSeconds: () => 12 });
      parkedAtRender.push(hook.hasBackgroundRecording);
      return hook;
    });
    expect(parkedAtRender[0]).toBe(true);
    expect(second.result.current.recordingState).toBe("recording");
    expect(second.result.current.elapsedSeconds).toBe(12);
    await vi.waitFor(() => expect(second.result.current.analyserNode).not.toBeNull());
    expect(getBackgroundAudioRecording().mediaRecorder).toBeNull();
    expect(audioRecordingClock.isRunning).toBe(true);
    expect(media.enumerateDevices).toHaveBeenCalledTimes(1); // no new device pass for a taken-up recording
    recorder.slice(4);
    const finished = await act(() => second.result.current.finaliseRecording());
    expect(finished.audioBlob.size).toBe(9);
  });

  it("discarding stops the recorder, forgets the slices and reports idle", async () => {
    const onRecordingStateChange = vi.fn();
    const { result } = await readyRecorder({ onRecordingStateChange });
    act(() => result.current.handleToggleRecording());
    const recorder = FakeMediaRecorder.instances.at(-1)!;
    act(() => result.current.handleDiscard());
    expect(recorder.state).toBe("inactive");
    expect(result.current.recordingState).toBe("idle");
    expect(onRecordingStateChange).toHaveBeenLastCalledWith("idle", 0, "");
    expect(audioRecordingClock.isRunning).toBe(false);
  });
});
