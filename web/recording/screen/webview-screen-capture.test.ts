// The browser capture engine on stand-in display capture, MediaRecorder and Web Audio: the
// rejection mapping, system audio with and without the bridge, slices, pauses and the share's end.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ScreenCaptureStartOptions } from "./screen-capture-engine.ts";
import { mapDisplayCaptureRejection, recordingMediaType, WebviewScreenCapture, type WebviewCaptureCallbacks } from "./webview-screen-capture.ts";

class Track extends EventTarget {
  stopped = false;
  constructor(
    readonly kind: "video" | "audio",
    private readonly size = { width: 1920, height: 1080 },
  ) {
    super();
  }
  stop() {
    this.stopped = true;
  }
  getSettings() {
    return this.kind === "video" ? this.size : {};
  }
}

class Stream {
  constructor(readonly tracks: Track[] = []) {}
  getTracks() {
    return this.tracks;
  }
  getVideoTracks() {
    return this.tracks.filter((track) => track.kind === "video");
  }
  getAudioTracks() {
    return this.tracks.filter((track) => track.kind === "audio");
  }
}

class Recorder extends EventTarget {
  static last: Recorder | null = null;
  state: RecordingState = "inactive";
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  constructor(
    readonly stream: Stream,
    readonly options: { mimeType: string; videoBitsPerSecond: number },
  ) {
    super();
    Recorder.last = this;
  }
  get mimeType() {
    return this.options.mimeType;
  }
  static isTypeSupported = (type: string) => type === "video/webm;codecs=vp8,opus";
  start(slice: number) {
    expect(slice).toBe(1_000);
    this.state = "recording";
  }
  pause() {
    this.state = "paused";
  }
  resume() {
    this.state = "recording";
  }
  emit(text: string) {
    this.ondataavailable?.({ data: new Blob([text]) });
  }
  stop() {
    this.state = "inactive";
    this.emit("last");
    this.dispatchEvent(new Event("stop"));
  }
}

const routed: string[] = [];
class Context {
  state = "running";
  createMediaStreamDestination() {
    return { stream: new Stream([new Track("audio")]) };
  }
  createMediaStreamSource(stream: Stream) {
    return { connect: () => routed.push(`source:${stream.getAudioTracks().length}`) };
  }
  createAnalyser() {
    return { connect: () => routed.push("analyser"), fftSize: 0, smoothingTimeConstant: 0, minDecibels: 0, maxDecibels: 0 };
  }
  async close() {
    this.state = "closed";
  }
}

let display: Stream;
let getDisplayMedia: ReturnType<typeof vi.fn>;
let clock = 0;

const options = (overrides: Partial<ScreenCaptureStartOptions> = {}): ScreenCaptureStartOptions => ({
  systemAudio: false,
  micEnabled: false,
  micStream: null,
  micDeviceId: null,
  micDevices: [],
  quality: "balanced",
  onEnded: vi.fn(),
  ...overrides,
});
const engineWith = (callbacks: WebviewCaptureCallbacks = {}) => new WebviewScreenCapture(() => callbacks, { now: () => clock });
const named = (name: string, message: string) => Object.assign(new Error(message), { name });

beforeEach(() => {
  clock = 0;
  routed.length = 0;
  display = new Stream([new Track("video"), new Track("audio")]);
  getDisplayMedia = vi.fn(async () => display);
  vi.stubGlobal("navigator", { mediaDevices: { getDisplayMedia } });
  vi.stubGlobal("MediaRecorder", Recorder);
  vi.stubGlobal("MediaStream", Stream);
  vi.stubGlobal("AudioContext", Context);
});
afterEach(() => vi.unstubAllGlobals());

describe("display capture rejections", () => {
  it.each([
    [named("NotSupportedError", "no"), 5_000, { kind: "unsupported" }],
    [named("NotAllowedError", "Permission dismissed"), 10, { kind: "cancelled" }],
    [named("NotAllowedError", "Permission Denied By User"), 10, { kind: "cancelled" }],
    [named("NotAllowedError", "Permission denied by system"), 5_000, { kind: "permission" }],
    [named("NotAllowedError", "blocked by POLICY"), 5_000, { kind: "permission" }],
    [named("NotAllowedError", "Not allowed"), 100, { kind: "permission" }],
    [named("NotAllowedError", "Not allowed"), 2_000, { kind: "cancelled" }],
    [named("AbortError", "capture aborted"), 10, { kind: "failed", message: "capture aborted" }],
  ])("%s after %i ms is %j", (error, elapsed, failure) => {
    expect(mapDisplayCaptureRejection(error, elapsed)).toEqual(failure);
  });

  it("times the rejection from the call", async () => {
    getDisplayMedia.mockImplementation(async () => {
      clock += 100;
      throw named("NotAllowedError", "Not allowed");
    });
    expect(await engineWith().start(options())).toEqual({ ok: false, failure: { kind: "permission" } });
  });

  it("is unsupported without display capture", async () => {
    vi.stubGlobal("navigator", { mediaDevices: {} });
    expect(await engineWith().start(options())).toEqual({ ok: false, failure: { kind: "unsupported" } });
  });
});

it("picks VP9, then VP8, then plain WebM", () => {
  expect(recordingMediaType((type) => type.includes("vp9"))).toBe("video/webm;codecs=vp9,opus");
  expect(recordingMediaType((type) => type.includes("vp8"))).toBe("video/webm;codecs=vp8,opus");
  expect(recordingMediaType(() => false)).toBe("video/webm");
});

describe("system audio", () => {
  it("records the shared display's audio without a bridge", async () => {
    const started = await engineWith().start(options({ systemAudio: true }));
    expect(started.ok && started.systemLevels).toBeTruthy();
    expect(getDisplayMedia).toHaveBeenCalledWith({ video: { frameRate: 30 }, audio: true });
    expect(routed).toEqual(["source:1", "analyser"]);
    // the display's video and the mix's one audio track
    expect(Recorder.last!.stream.getTracks().map((track) => track.kind)).toEqual(["video", "audio"]);
    expect(Recorder.last!.options).toEqual({ mimeType: "video/webm;codecs=vp8,opus", videoBitsPerSecond: 3_110_400 });
  });

  it("goes on without the bridge's audio when it fails, telling whether permission is missing", async () => {
    const onSystemAudioUnavailable = vi.fn();
    const onStopSystemAudio = vi.fn();
    const engine = engineWith({
      onStartSystemAudio: async () => ({ ok: false, message: "Timeout waiting for audio config" }),
      onStopSystemAudio,
      checkSystemAudioPermission: async () => false,
    });
    const started = await engine.start(options({ systemAudio: true, onSystemAudioUnavailable }));
    expect(started).toMatchObject({ ok: true, systemLevels: null });
    expect(onSystemAudioUnavailable).toHaveBeenCalledExactlyOnceWith(false);
    expect(onStopSystemAudio).toHaveBeenCalled();
  });

  it("fails the start when the permission query fails too, releasing the display", async () => {
    const engine = engineWith({
      onStartSystemAudio: async () => ({ ok: false, message: "no host" }),
      checkSystemAudioPermission: async () => {
        throw new Error("Not running in the desktop app");
      },
    });
    expect(await engine.start(options({ systemAudio: true }))).toEqual({ ok: false, failure: { kind: "failed", message: "Not running in the desktop app" } });
    expect(display.tracks.every((track) => track.stopped)).toBe(true);
  });
});

describe("recording", () => {
  it("hands out each non-empty slice with its index and joins them at the finish", async () => {
    const onChunk = vi.fn();
    const engine = engineWith();
    await engine.start(options({ onChunk }));
    Recorder.last!.emit("a");
    Recorder.last!.ondataavailable?.({ data: new Blob([]) });
    Recorder.last!.emit("bb");
    const finished = await engine.finish();
    expect(onChunk.mock.calls.map(([index, blob, type]) => [index, (blob as Blob).size, type])).toEqual([
      [0, 1, "video/webm;codecs=vp8,opus"],
      [1, 2, "video/webm;codecs=vp8,opus"],
      [2, 4, "video/webm;codecs=vp8,opus"],
    ]);
    expect(finished.kind === "blob" && (await finished.blob.text())).toBe("abblast");
    expect(display.tracks.every((track) => track.stopped)).toBe(true);
    await expect(engine.finish()).resolves.toMatchObject({ kind: "blob" });
  });

  it("leaves a 10 s pause out of a 60 s recording", async () => {
    const engine = engineWith();
    await engine.start(options());
    clock = 20_000;
    await engine.pause();
    clock = 30_000;
    await engine.resume();
    clock = 60_000;
    const finished = await engine.finish();
    expect(finished.durationMs).toBe(50_000);
  });

  it("ends like a system stop when the user stops sharing, but not after a finish", async () => {
    const onEnded = vi.fn();
    const engine = engineWith();
    await engine.start(options({ onEnded }));
    display.getVideoTracks()[0]!.dispatchEvent(new Event("ended"));
    expect(onEnded).toHaveBeenCalledTimes(1);
    await engine.finish();
    display.getVideoTracks()[0]!.dispatchEvent(new Event("ended"));
    expect(onEnded).toHaveBeenCalledTimes(1);
  });

  it("without a recorder refuses to finish", async () => {
    await expect(engineWith().finish()).rejects.toThrow("No recording to finish");
  });
});
