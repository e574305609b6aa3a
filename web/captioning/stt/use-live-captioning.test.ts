import "../../i18n/index.ts";
import { act, renderHook } from "@testing-library/react";
import { toast } from "sonner";
import { describe, expect, it, vi, type Mock } from "vitest";
import type { ScribeEvent } from "./scribe-messages.ts";
import type { ScribeConfig } from "./scribe-url.ts";
import { useLiveCaptioning, type LiveCaptioningOptions, type ScribeFactory } from "./use-live-captioning.ts";

interface Client {
  config: ScribeConfig;
  emit: (event: ScribeEvent) => void;
  start: Mock<(deviceId?: string) => Promise<void>>;
  stop: Mock<() => void>;
  deviceId?: string;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function setup(overrides: Partial<LiveCaptioningOptions> = {}) {
  const clients: Client[] = [];
  let tokens = 0;
  const createScribe: ScribeFactory = (config, emit) => {
    const client: Client = { config, emit, start: vi.fn(async (deviceId?: string) => void (client.deviceId = deviceId)), stop: vi.fn() };
    clients.push(client);
    return client;
  };
  const onCommit = vi.fn();
  const errors = vi.spyOn(toast, "error").mockImplementation(() => "");
  const props = { recordingState: "recording", ...overrides };
  const hook = renderHook((p: Partial<LiveCaptioningOptions>) =>
    useLiveCaptioning({ getToken: async () => `token-${++tokens}`, createScribe, onCommit, getElapsedSeconds: () => 12, microphoneDeviceId: "mic-1", ...props, ...p }),
  { initialProps: {} });
  const toggle = () => act(() => hook.result.current.toggleLiveCaption());
  const emit = (event: ScribeEvent, client = clients.at(-1)!) => act(() => client.emit(event));
  return { hook, clients, onCommit, errors, toggle, emit };
}

describe("useLiveCaptioning", () => {
  it("starts with a fresh token per start, goes active on session_started, and keeps blocks across a stop", async () => {
    const { hook, clients, onCommit, toggle, emit } = setup({ languageCode: "fr" });
    expect(await toggle()).toBe(true);
    expect(hook.result.current).toMatchObject({ liveCaptionConnecting: true, liveCaptionActive: false, showLiveCaption: true });
    expect(clients[0]!.config).toEqual({ token: "token-1", commitStrategy: "vad", vadSilenceThresholdSeconds: 1.5, languageCode: "fr" });
    expect(clients[0]!.deviceId).toBe("mic-1");

    emit({ type: "session_started", sessionId: "s" });
    expect(hook.result.current).toMatchObject({ liveCaptionConnecting: false, liveCaptionActive: true });
    emit({ type: "partial", text: "hel" });
    expect(hook.result.current.captionPartial).toBe("hel");
    emit({ type: "committed", text: "Hello.", words: [], languageCode: null });
    act(() => hook.result.current.insertCaptionerTag("[Music]"));
    expect(hook.result.current.captionBlocks).toEqual([{ text: "Hello.", elapsedSeconds: 12 }, { text: "[Music]", isTag: true, elapsedSeconds: 12 }]);
    expect(hook.result.current.captionPartial).toBe("");
    expect(onCommit).toHaveBeenCalledTimes(2);

    expect(await toggle()).toBe(true);
    expect(clients[0]!.stop).toHaveBeenCalled();
    expect(hook.result.current).toMatchObject({ liveCaptionActive: false, showLiveCaption: true });
    expect(hook.result.current.captionBlocks).toHaveLength(2);
    await toggle();
    expect(clients[1]!.config.token).toBe("token-2");
  });

  it("with onPartial hands the partial line over instead of holding it: only while active, cleared on commit and stop", async () => {
    const onPartial = vi.fn();
    const { hook, toggle, emit } = setup({ onPartial });
    await toggle();
    emit({ type: "partial", text: "too early" });
    emit({ type: "session_started", sessionId: "s" });
    emit({ type: "partial", text: "hel" });
    emit({ type: "committed", text: "Hello.", words: [], languageCode: null });
    emit({ type: "partial", text: "wor" });
    expect(hook.result.current.captionPartial).toBe("");
    await toggle();
    expect(onPartial.mock.calls.map(([text]) => text)).toEqual(["", "hel", "", "wor", ""]);
  });

  it("without a language sends none, and inserts no tag while not active", async () => {
    const { hook, clients, toggle } = setup({ languageCode: "" });
    act(() => hook.result.current.insertCaptionerTag("[Early]"));
    await toggle();
    act(() => hook.result.current.insertCaptionerTag("[Connecting]"));
    expect(clients[0]!.config).not.toHaveProperty("languageCode");
    expect(hook.result.current.captionBlocks).toEqual([]);
  });

  it("ends on the first error with one toast, stopping and forgetting the client", async () => {
    const { hook, clients, errors, toggle, emit } = setup();
    await toggle();
    const client = clients[0]!;
    emit({ type: "session_started", sessionId: "" });
    emit({ type: "error", message: "Monthly limit" }, client);
    emit({ type: "error", message: "Connection closed: 1006" }, client);
    expect(errors.mock.calls.map((call) => call[0])).toEqual(["Live captioning: Monthly limit"]);
    expect(client.stop).toHaveBeenCalled();
    expect(hook.result.current).toMatchObject({ liveCaptionActive: false, liveCaptionConnecting: false });
    expect(clients).toHaveLength(1);
  });

  it.each([
    ["the token request", "token"],
    ["the microphone", "microphone"],
  ])("fails with the start toast when %s fails, leaving nothing running", async (_what, failing) => {
    const getToken = failing === "token" ? () => Promise.reject(new Error("503")) : async () => "t";
    const { hook, clients, errors, toggle } = setup({ getToken });
    if (failing === "microphone") hook.rerender({ createScribe: (config: ScribeConfig, emit: (event: ScribeEvent) => void) => {
      const client = { config, emit, start: vi.fn(() => Promise.reject(new DOMException("denied", "NotAllowedError"))), stop: vi.fn() };
      clients.push(client as unknown as Client);
      return client;
    } });
    expect(await toggle()).toBe(false);
    expect(errors.mock.calls.map((call) => call[0])).toEqual(["Failed to start live captioning"]);
    expect(hook.result.current).toMatchObject({ liveCaptionConnecting: false, showLiveCaption: false, liveCaptionActive: false });
    for (const client of clients) expect(client.stop).toHaveBeenCalled();
  });

  it("a toggle while the token is on its way cancels: no client is made and no second start happens", async () => {
    const token = deferred<string>();
    const { hook, clients, toggle } = setup({ getToken: () => token.promise });
    let first!: Promise<boolean>;
    act(() => void (first = hook.result.current.toggleLiveCaption()));
    expect(await toggle()).toBe(true);
    expect(hook.result.current.liveCaptionConnecting).toBe(false);
    await act(async () => token.resolve("late"));
    expect(await first).toBe(false);
    expect(clients).toHaveLength(0);
  });

  it.each([["unmounting"], ["leaving recording"]])("%s while the microphone opens stops the new client", async (how) => {
    const mic = deferred<void>();
    const { hook, clients } = setup();
    hook.rerender({
      createScribe: (config: ScribeConfig, emit: (event: ScribeEvent) => void) => {
        const client = { config, emit, start: vi.fn(() => mic.promise), stop: vi.fn() };
        clients.push(client as unknown as Client);
        return client;
      },
    });
    let starting!: Promise<boolean>;
    await act(async () => void (starting = hook.result.current.toggleLiveCaption()));
    expect(clients).toHaveLength(1);
    if (how === "unmounting") hook.unmount();
    else hook.rerender({ recordingState: "paused" });
    expect(clients[0]!.stop).toHaveBeenCalled();
    await act(async () => mic.resolve());
    expect(await starting).toBe(false);
  });

  it("pausing the recording stops active captioning; resuming does not restart it", async () => {
    const { hook, clients, toggle, emit } = setup();
    await toggle();
    emit({ type: "session_started", sessionId: "" });
    hook.rerender({ recordingState: "paused" });
    expect(clients[0]!.stop).toHaveBeenCalled();
    expect(hook.result.current.liveCaptionActive).toBe(false);
    hook.rerender({ recordingState: "recording" });
    expect(clients).toHaveLength(1);
    expect(hook.result.current.liveCaptionConnecting).toBe(false);
  });

  it("without a token getter answers false and does nothing", async () => {
    const { hook, clients, toggle } = setup({ getToken: undefined });
    expect(await toggle()).toBe(false);
    expect(hook.result.current.showLiveCaption).toBe(false);
    expect(clients).toHaveLength(0);
  });
});
