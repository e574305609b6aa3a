// The native screen-capture engine against a stand-in host: cancelling, handing off, the end
// rule, discarding, the failure and microphone mappings, the preview frames and the levels.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installStubHost, removeStubHost, type StubHandler, type StubHost } from "../../app/desktop/testing/stub-host.ts";
import type { HostCommandName } from "../../app/desktop/index.ts";
import { resolveNativeMicrophone } from "./native-microphone.ts";
import { bandsReader, mapStartFailure, NativeScreenCaptureEngine } from "./native-screen-capture-engine.ts";
import type { ScreenCaptureStartOptions } from "./screen-capture-engine.ts";

const OUTCOME = { recordingId: "screen-recording-1", durationMs: 4_000, fileSizeBytes: 10, sizeUnknown: false, droppedVideoFrames: 0, droppedSystemAudioBuffers: 0, droppedMicrophoneBuffers: 0 };
const RECORDER_COMMANDS = /screen_recording|preview|audio_input|recording_file/;

let host: StubHost;
let hidden = false;

function held() {
  let release!: (value?: unknown) => void;
  let refuse!: (error: unknown) => void;
  const promise = new Promise((resolve, reject) => {
    release = resolve;
    refuse = reject;
  });
  return { promise, release, refuse };
}

function install(handlers: Partial<Record<HostCommandName, StubHandler>> = {}) {
  host = installStubHost({
    start_screen_recording: () => null,
    finish_screen_recording: () => OUTCOME,
    cancel_screen_recording: () => null,
    delete_recording_file: () => null,
    acknowledge_preview_frame: () => null,
    set_screen_recording_preview_enabled: () => null,
    list_audio_input_devices: () => [{ uid: "BuiltIn", name: "MacBook Pro Microphone" }],
    ...handlers,
  });
}

const engines: NativeScreenCaptureEngine[] = [];
function engineWith(source: string | null = "screen:0") {
  const engine = new NativeScreenCaptureEngine({ recordingId: "screen-recording-1", requestSource: async () => source });
  engines.push(engine);
  return engine;
}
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
const commands = () => host.calls.map((entry) => entry.cmd);
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const stop = (reason = "osStopped") => host.emit("vt:screen-recording-state", { state: "stopped", reason });

beforeEach(() => {
  hidden = false;
  Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
});
afterEach(() => {
  for (const engine of engines.splice(0)) engine.dispose();
  removeStubHost();
});

describe("starting", () => {
  it("answers cancelled without a host command when the picker is cancelled", async () => {
    install();
    expect(await engineWith(null).start(options())).toEqual({ ok: false, failure: { kind: "cancelled" } });
    expect(commands().filter((cmd) => RECORDER_COMMANDS.test(cmd))).toEqual([]);
  });

  it("hands a start that the page left meanwhile off as finished, keeping its file", async () => {
    const start = held();
    install({ start_screen_recording: () => start.promise });
    const engine = engineWith();
    const answer = engine.start(options());
    await vi.waitFor(() => expect(commands()).toContain("start_screen_recording"));
    engine.dispose();
    start.release(null);
    expect(await answer).toEqual({ ok: false, failure: { kind: "cancelled" } });
    expect(commands()).toEqual(["start_screen_recording", "finish_screen_recording"]);
  });

  it("delivers an end that came before the start answered once, after the answer", async () => {
    const start = held();
    install({ start_screen_recording: () => start.promise });
    const order: string[] = [];
    const onEnded = vi.fn(() => order.push("ended"));
    const answer = engineWith().start(options({ onEnded }));
    await vi.waitFor(() => expect(commands()).toContain("start_screen_recording"));
    stop("osStopped");
    stop("osStopped");
    start.release(null);
    await answer.then(() => order.push("answered"));
    await flush();
    expect(order).toEqual(["answered", "ended"]);
    expect(onEnded).toHaveBeenCalledExactlyOnceWith("osStopped");
  });

  it.each([
    [{ kind: "sourceNotFound", message: "Capture source not found" }, { kind: "source-gone" }],
    [{ kind: "lowDisk", message: "Less than 500 MB free" }, { kind: "low-disk" }],
    [{ kind: "permission", message: "declined" }, { kind: "permission" }],
    [{ kind: "failed", message: "Video writer setup failed" }, { kind: "failed", message: "Video writer setup failed" }],
    ["A screen recording is already active", { kind: "failed", message: "A screen recording is already active" }],
    [{ kind: "other", message: "odd" }, { kind: "failed", message: "odd" }],
  ])("maps the refusal %j to %j", async (refusal, failure) => {
    install({
      start_screen_recording: () => {
        throw refusal;
      },
    });
    expect(await engineWith().start(options())).toEqual({ ok: false, failure });
  });

  it("maps an error without a message to its JSON form", () => {
    expect(mapStartFailure({ code: 7 })).toEqual({ kind: "failed", message: '{"code":7}' });
    expect(mapStartFailure(42)).toEqual({ kind: "failed", message: "42" });
  });
});

describe("the end rule around a finish", () => {
  it("drops a stop that arrives during a finish that succeeds", async () => {
    const finish = held();
    install({ finish_screen_recording: () => finish.promise });
    const onEnded = vi.fn();
    const engine = engineWith();
    await engine.start(options({ onEnded }));
    const finishing = engine.finish();
    await vi.waitFor(() => expect(commands()).toContain("finish_screen_recording"));
    stop("userStopped");
    finish.release(OUTCOME);
    expect(await finishing).toEqual({ kind: "native", ...OUTCOME });
    await flush();
    expect(onEnded).not.toHaveBeenCalled();
  });

  it("delivers it after the rejection of a finish that fails", async () => {
    const finish = held();
    install({ finish_screen_recording: () => finish.promise });
    const order: string[] = [];
    const engine = engineWith();
    await engine.start(options({ onEnded: (reason) => order.push(`ended ${reason}`) }));
    const finishing = engine.finish().catch((error: Error) => order.push(`rejected ${error.message}`));
    await vi.waitFor(() => expect(commands()).toContain("finish_screen_recording"));
    stop("osStopped");
    finish.refuse("Writer failed");
    await finishing;
    await flush();
    expect(order).toEqual(["rejected Writer failed", "ended osStopped"]);
  });
});

describe("discarding", () => {
  it("cancels a running recording on the host, and deletes the file of a finished one", async () => {
    install();
    const running = engineWith();
    await running.start(options());
    await running.discard();
    expect(commands()).toContain("cancel_screen_recording");
    expect(commands()).not.toContain("delete_recording_file");

    install();
    const finished = engineWith();
    await finished.start(options());
    await finished.finish();
    await finished.discard();
    expect(host.calls.filter((entry) => entry.cmd === "delete_recording_file")).toEqual([{ cmd: "delete_recording_file", args: { recordingId: "screen-recording-1" } }]);
    expect(commands()).not.toContain("cancel_screen_recording");
  });
});

describe("the microphone", () => {
  const browser = [
    { deviceId: "b1", label: "  MACBOOK PRO MICROPHONE (Built-in) " },
    { deviceId: "b2", label: "" },
    { deviceId: "b3", label: "USB" },
    { deviceId: "b4", label: "Webcam" },
  ];
  const native = [
    { uid: "nameless", name: "  " },
    { uid: "BuiltIn", name: "MacBook Pro Microphone" },
    { uid: "usb-1", name: "  usb audio interface " },
    { uid: "b5", name: "Same id" },
  ];
  it.each([
    ["no browser device", null, { uid: "", degraded: false }],
    ["the same id", "b5", { uid: "b5", degraded: false }],
    ["a label containing the name, any case, trimmed", "b1", { uid: "BuiltIn", degraded: false }],
    ["a label contained in the name", "b3", { uid: "usb-1", degraded: false }],
    ["an unlabelled device", "b2", { uid: "", degraded: true }],
    ["no matching name (a nameless host device matches nothing)", "b4", { uid: "", degraded: true }],
    ["an unknown browser id", "zz", { uid: "", degraded: true }],
  ])("maps %s", async (_name, id, wanted) => {
    install({ list_audio_input_devices: () => native });
    expect(await resolveNativeMicrophone(id, browser)).toEqual(wanted);
  });

  it("maps a failed listing to the default microphone, degraded", async () => {
    install({
      list_audio_input_devices: () => {
        throw "no devices";
      },
    });
    expect(await resolveNativeMicrophone("b1", browser)).toEqual({ uid: "", degraded: true });
  });

  it("starts with uid null when the microphone is off, and reports a degraded mapping once running", async () => {
    install();
    const onMicLost = vi.fn();
    await engineWith().start(options({ micEnabled: false, micDeviceId: "b1", onMicLost }));
    expect(host.calls.find((entry) => entry.cmd === "start_screen_recording")?.args).toMatchObject({ options: { micDeviceUid: null, sourceId: "screen:0", recordingId: "screen-recording-1" } });

    install();
    await engineWith().start(options({ micEnabled: true, micDeviceId: "b2", micDevices: browser as unknown as MediaDeviceInfo[], onMicLost }));
    expect(host.calls.find((entry) => entry.cmd === "start_screen_recording")?.args).toMatchObject({ options: { micDeviceUid: "" } });
    expect(onMicLost).toHaveBeenCalledExactlyOnceWith("fallbackDefault");
  });
});

describe("the preview and the levels", () => {
  async function started(systemAudio = false) {
    const engine = engineWith();
    const answer = await engine.start(options({ systemAudio }));
    if (!answer.ok) throw new Error("start failed");
    const channelId = (host.calls.find((entry) => entry.cmd === "start_screen_recording")?.args?.preview as { __vtChannel: number }).__vtChannel;
    return { engine, answer, send: (message: unknown) => host.send(channelId, message) };
  }

  it("acknowledges every message first and passes bytes and byte lists on as JPEG", async () => {
    const seen: string[] = [];
    install({
      acknowledge_preview_frame: () => {
        seen.push("ack");
        return null;
      },
    });
    const { answer, send } = await started();
    if (answer.preview.kind !== "frames") throw new Error("frames expected");
    const frames: Blob[] = [];
    answer.preview.subscribe((frame) => {
      seen.push("frame");
      frames.push(frame);
    });
    send(Uint8Array.from([0xff, 0xd8]).buffer);
    send([0xff, 0xd8, 0xff]);
    send("not a frame");
    send({ bytes: [1] });
    await flush();
    expect(seen).toEqual(["ack", "frame", "ack", "frame", "ack", "ack"]);
    expect(frames.map((frame) => [frame.type, frame.size])).toEqual([
      ["image/jpeg", 2],
      ["image/jpeg", 3],
    ]);
    // A new subscriber gets the latest frame at once.
    const late = vi.fn();
    answer.preview.subscribe(late);
    expect(late).toHaveBeenCalledExactlyOnceWith(frames[1]);
  });

  it("switches the host's preview with the page's visibility, once per change", async () => {
    install();
    const { answer } = await started();
    if (answer.preview.kind !== "frames") throw new Error("frames expected");
    const sent = () => host.calls.filter((entry) => entry.cmd === "set_screen_recording_preview_enabled").map((entry) => entry.args?.enabled);
    expect(sent()).toEqual([]);
    answer.preview.subscribe(() => {});
    const visibility = (value: boolean) => {
      hidden = value;
      document.dispatchEvent(new Event("visibilitychange"));
    };
    visibility(true);
    visibility(true);
    visibility(false);
    visibility(false);
    await vi.waitFor(() => expect(sent()).toEqual([true, false, true]));
  });

  it("reads 16 bins from the system bands, and none without system audio", async () => {
    install();
    const { answer } = await started(true);
    host.emit("vt:screen-recording-levels", { source: "microphone", bands: [1, 1] });
    host.emit("vt:screen-recording-levels", { source: "system", bands: [0, 0.5, 1, 2, -1, 0.25] });
    const bins = new Uint8Array(20).fill(9);
    answer.systemLevels!.getByteFrequencyData(bins);
    expect(answer.systemLevels!.frequencyBinCount).toBe(16);
    expect([...bins]).toEqual([0, 128, 255, 255, 0, 64, ...Array(10).fill(0), 9, 9, 9, 9]);

    install();
    expect((await started(false)).answer.systemLevels).toBeNull();
    const short = new Uint8Array(2);
    bandsReader(() => [1]).getByteFrequencyData(short);
    expect([...short]).toEqual([255, 0]);
  });
});
