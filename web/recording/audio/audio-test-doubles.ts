// Stand-ins for the browser's media devices, MediaRecorder and Web Audio in unit tests.
import { vi } from "vitest";

export class FakeTrack {
  stopped = false;
  constructor(readonly deviceId = "") {}
  stop() {
    this.stopped = true;
  }
  getSettings() {
    return { deviceId: this.deviceId };
  }
}

export class FakeStream {
  readonly tracks: FakeTrack[];
  constructor(deviceId = "") {
    this.tracks = [new FakeTrack(deviceId)];
  }
  getTracks() {
    return this.tracks;
  }
  getAudioTracks() {
    return this.tracks;
  }
}

export const device = (deviceId: string, label = `Mic ${deviceId}`, kind: MediaDeviceKind = "audioinput") =>
  ({ deviceId, label, kind, groupId: "", toJSON: () => ({}) }) as MediaDeviceInfo;

export class FakeMediaDevices extends EventTarget {
  list: MediaDeviceInfo[] = [];
  picked = "";
  getUserMedia = vi.fn(async (constraints: MediaStreamConstraints) => {
    const audio = constraints.audio as { deviceId?: { exact: string } } | true;
    return new FakeStream(audio === true ? this.picked : (audio.deviceId?.exact ?? this.picked)) as unknown as MediaStream;
  });
  enumerateDevices = vi.fn(async () => [...this.list]);
}

export class FakeMediaRecorder extends EventTarget {
  static supported = new Set(["audio/webm;codecs=opus", "audio/webm"]);
  static instances: FakeMediaRecorder[] = [];
  static isTypeSupported = (type: string) => FakeMediaRecorder.supported.has(type);
  state: RecordingState = "inactive";
  ondataavailable: ((event: BlobEvent) => void) | null = null;
  onstop: (() => void) | null = null;
  readonly mimeType: string;
  constructor(
    readonly stream: MediaStream,
    options: MediaRecorderOptions = {},
  ) {
    super();
    if (options.mimeType && !FakeMediaRecorder.supported.has(options.mimeType)) throw new DOMException("unsupported", "NotSupportedError");
    this.mimeType = options.mimeType ?? "";
    FakeMediaRecorder.instances.push(this);
  }
  start() {
    this.state = "recording";
  }
  pause() {
    if (this.state === "inactive") throw new DOMException("inactive", "InvalidStateError");
    this.state = "paused";
  }
  resume() {
    if (this.state === "inactive") throw new DOMException("inactive", "InvalidStateError");
    this.state = "recording";
  }
  /** Bytes recorded since the last slice; handed over at a stop only while recording, as WebKitGTK's recorder does. */
  held = 0;
  stop() {
    if (this.state === "recording" && this.held > 0) this.slice(this.held);
    this.held = 0;
    this.state = "inactive";
    queueMicrotask(() => {
      this.onstop?.();
      this.dispatchEvent(new Event("stop"));
    });
  }
  /** Delivers one slice of `size` bytes. */
  slice(size: number) {
    this.ondataavailable?.({ data: new Blob([new Uint8Array(size)], { type: this.mimeType }) } as BlobEvent);
  }
}

const node = () => ({ connect: vi.fn(), disconnect: vi.fn() });
export class FakeAudioContext {
  static instances: FakeAudioContext[] = [];
  state: AudioContextState = "running";
  constructor() {
    FakeAudioContext.instances.push(this);
  }
  createMediaStreamSource = () => node();
  createBiquadFilter = () => ({ ...node(), type: "", frequency: { value: 0 }, Q: { value: 0 } });
  createAnalyser = () => ({ ...node(), fftSize: 0, smoothingTimeConstant: 0, minDecibels: 0, maxDecibels: 0, frequencyBinCount: 128 });
  async close() {
    this.state = "closed";
  }
}

/** Installs the stand-ins; answers the media devices. */
export function installMediaDoubles(): FakeMediaDevices {
  const media = new FakeMediaDevices();
  Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: media });
  FakeMediaRecorder.instances = [];
  FakeMediaRecorder.supported = new Set(["audio/webm;codecs=opus", "audio/webm"]);
  FakeAudioContext.instances = [];
  vi.stubGlobal("MediaRecorder", FakeMediaRecorder);
  vi.stubGlobal("AudioContext", FakeAudioContext);
  return media;
}

export function removeMediaDevices(): void {
  Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: undefined });
}
