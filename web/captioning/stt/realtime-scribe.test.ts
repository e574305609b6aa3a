import { describe, expect, it, vi } from "vitest";
import { makeLogger } from "../../app/core/logger.ts";
import { RealtimeScribe, type ScribeEnvironment } from "./realtime-scribe.ts";
import type { ScribeEvent } from "./scribe-messages.ts";

class FakeSocket {
  readyState = 0;
  sent: string[] = [];
  closed: [number?, string?][] = [];
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: ((event: { code: number; reason: string }) => void) | null = null;
  constructor(readonly url: string) {}
  send(text: string) {
    this.sent.push(text);
  }
  close(code?: number, reason?: string) {
    this.closed.push([code, reason]);
    this.readyState = 3;
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  serverClose(code: number, reason = "") {
    this.readyState = 3;
    this.onclose?.({ code, reason });
  }
}

function rig(options: { micFails?: boolean; contextState?: string } = {}) {
  const sockets: FakeSocket[] = [];
  const tracks = [{ stop: vi.fn() }, { stop: vi.fn() }];
  let releaseMic: () => void = () => {};
  const micOpened = new Promise<void>((resolve) => (releaseMic = resolve));
  const stream = { getTracks: () => tracks } as unknown as MediaStream;
  let processor: { onaudioprocess: ((event: unknown) => void) | null; connect: () => void; disconnect: () => void } | null = null;
  const context = {
    state: options.contextState ?? "running",
    destination: {},
    resume: vi.fn(async () => {}),
    close: vi.fn(async () => {}),
    createMediaStreamSource: () => ({ connect: vi.fn(), disconnect: vi.fn() }),
    createScriptProcessor: () => (processor = { onaudioprocess: null, connect: vi.fn(), disconnect: vi.fn() }),
  };
  const warnings: string[] = [];
  const sink = { log: () => {}, info: () => {}, warn: (...args: unknown[]) => warnings.push(args.map(String).join(" ")), error: () => {} };
  const constraints: MediaStreamConstraints[] = [];
  const env: ScribeEnvironment = {
    serviceUrl: "wss://stt.example",
    getUserMedia: async (given) => {
      constraints.push(given);
      await micOpened;
      if (options.micFails) throw new DOMException("Permission denied", "NotAllowedError");
      return stream;
    },
    createSocket: (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket as unknown as WebSocket;
    },
    createAudioContext: () => context as unknown as AudioContext,
    logger: makeLogger("RealtimeScribe", { threshold: "debug", console: () => sink }),
  };
  const events: ScribeEvent[] = [];
  const scribe = new RealtimeScribe({ token: "secret-token-1", vadSilenceThresholdSeconds: 1.5 }, (event) => events.push(event), env);
  const block = (value: number) => processor?.onaudioprocess?.({ inputBuffer: { getChannelData: () => new Float32Array(4096).fill(value) } });
  return { scribe, sockets, tracks, releaseMic, context, events, warnings, constraints, block };
}

async function started(options?: Parameters<typeof rig>[0]) {
  const r = rig(options);
  const starting = r.scribe.start("mic-2");
  r.releaseMic();
  await starting;
  return r;
}

describe("RealtimeScribe", () => {
  it("opens the microphone as asked, then streams blocks only while the socket is open", async () => {
    const r = await started();
    expect(r.constraints[0]).toEqual({
      audio: { deviceId: { exact: "mic-2" }, sampleRate: { ideal: 16_000 }, channelCount: 1, echoCancellation: true, noiseSuppression: true },
    });
    expect(r.sockets).toHaveLength(1);
    expect(r.scribe.isConnected()).toBe(false);
    r.sockets[0]!.open();
    expect(r.scribe.isConnected()).toBe(true);
    r.block(0.5);
    r.block(0.5);
    expect(r.sockets[0]!.sent).toHaveLength(2);

    r.scribe.stop();
    r.block(0.5);
    expect(r.sockets[0]!.sent).toHaveLength(2);
    expect(r.sockets[0]!.closed).toEqual([[1000, "Session ended"]]);
    expect(r.tracks.every((track) => track.stop.mock.calls.length === 1)).toBe(true);
    expect(r.context.close).toHaveBeenCalled();
    r.sockets[0]!.serverClose(1006);
    expect(r.events).toEqual([]);
  });

  it("stopped while the microphone opens, releases every track and opens no socket", async () => {
    const r = rig();
    const starting = r.scribe.start();
    r.scribe.stop();
    r.releaseMic();
    await starting;
    expect(r.sockets).toHaveLength(0);
    expect(r.tracks.every((track) => track.stop.mock.calls.length === 1)).toBe(true);
  });

  it("fails its start when the microphone cannot be opened, opening no socket", async () => {
    const r = rig({ micFails: true });
    const starting = r.scribe.start();
    r.releaseMic();
    await expect(starting).rejects.toThrow("Permission denied");
    expect(r.sockets).toHaveLength(0);
  });

  it.each([
    [1000, "", []],
    [1011, "overloaded", ["Connection closed: overloaded"]],
    [4001, "", ["Connection closed: 4001"]],
    [1006, "", ["Connection closed: 1006"]],
  ])("a close with %d %j raises %j", async (code, reason, messages) => {
    const r = await started();
    r.sockets[0]!.open();
    r.sockets[0]!.serverClose(code, reason);
    expect(r.events).toEqual(messages.map((message) => ({ type: "error", message })));
    expect(r.scribe.isConnected()).toBe(false);
  });

  it("reports a socket error, drops a text that is not JSON with a warning, and never logs the token", async () => {
    const r = await started();
    r.sockets[0]!.open();
    r.sockets[0]!.onmessage?.({ data: "{oops" });
    r.sockets[0]!.onmessage?.({ data: JSON.stringify({ message_type: "partial_transcript", text: "he" }) });
    r.sockets[0]!.onerror?.();
    expect(r.events).toEqual([
      { type: "partial", text: "he" },
      { type: "error", message: "WebSocket connection error" },
    ]);
    expect(r.warnings.some((line) => line.includes("Invalid JSON from scribe server"))).toBe(true);
    expect(r.warnings.join("\n")).not.toContain("secret-token-1");
    expect(r.sockets[0]!.url).toContain("token=secret-token-1");
  });

  it("resumes an audio context that starts suspended", async () => {
    const r = await started({ contextState: "suspended" });
    r.sockets[0]!.open();
    expect(r.context.resume).toHaveBeenCalledTimes(1);
  });

  it("fails a start whose socket cannot be made without repeating the address, releasing the microphone", async () => {
    const r = rig();
    const failing = new RealtimeScribe({ token: "secret-token-2" }, () => {}, {
      ...(r.scribe as unknown as { env: ScribeEnvironment }).env,
      createSocket: (url) => {
        throw new SyntaxError(`Failed to construct 'WebSocket': The URL '${url}' is invalid.`);
      },
    });
    const starting = failing.start();
    r.releaseMic();
    await expect(starting).rejects.toThrow(/^Could not open the speech-to-text socket$/);
    expect(r.tracks.every((track) => track.stop.mock.calls.length === 1)).toBe(true);
  });

  it("is never started again", async () => {
    const r = await started();
    r.scribe.stop();
    await expect(r.scribe.start()).rejects.toThrow();
    expect(r.sockets).toHaveLength(1);
  });
});
