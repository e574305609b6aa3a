import "../../i18n/index.ts";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useOnboardingStore } from "../../app/stores/onboarding-store.ts";
import type { ScribeEvent, ScribeFactory } from "../../captioning/stt/index.ts";
import type { AudioRecordingState } from "../audio/use-audio-recording.ts";
import { CaptionsPanel, pageHotkeyTag, useRecordingCaptions } from "./captions-panel.tsx";

const key = (code: string, mods: Partial<Record<"altKey" | "ctrlKey" | "metaKey" | "shiftKey", boolean>> = {}) => ({ altKey: true, ctrlKey: false, metaKey: false, shiftKey: false, code, ...mods });

describe("pageHotkeyTag", () => {
  it.each([
    ["Alt+I", key("KeyI"), "[inaudible]"],
    ["Alt+C", key("KeyC"), "[crosstalk]"],
    ["Alt+S", key("KeyS"), "[silence]"],
    ["Alt+L", key("KeyL"), "[laughter]"],
    ["Alt+M", key("KeyM"), "[music]"],
    ["Alt+A", key("KeyA"), "[applause]"],
    // Tags of the menu that have no hotkey on this page.
    ["Alt+F", key("KeyF"), null],
    ["Alt+T", key("KeyT"), null],
    ["Alt+B", key("KeyB"), null],
    ["I alone", key("KeyI", { altKey: false }), null],
    ["Alt+Shift+I", key("KeyI", { shiftKey: true }), null],
    ["Ctrl+Alt+I", key("KeyI", { ctrlKey: true }), null],
  ])("%s", (_name, event, label) => {
    expect(pageHotkeyTag(event)?.label ?? null).toBe(label);
  });
});

interface Client {
  emit: (event: ScribeEvent) => void;
  stop: () => void;
  deviceId?: string;
  languageCode?: string;
}

function setup(initial: AudioRecordingState = "idle") {
  const clients: Client[] = [];
  const createScribe: ScribeFactory = (config, emit) => {
    const client: Client = { emit, stop: vi.fn(), languageCode: config.languageCode };
    clients.push(client);
    return { start: async (deviceId) => void (client.deviceId = deviceId), stop: client.stop };
  };
  function Page({ state, seconds }: { state: AudioRecordingState; seconds: number }) {
    const captioning = useRecordingCaptions({ recordingState: state, elapsedSeconds: seconds, microphoneDeviceId: "mic-7", getToken: async () => "token", createScribe });
    return <CaptionsPanel captioning={captioning} recordingState={state} elapsedSeconds={seconds} />;
  }
  const view = render(<Page state={initial} seconds={0} />);
  const rerender = (state: AudioRecordingState, seconds: number) => view.rerender(<Page state={state} seconds={seconds} />);
  const emit = (event: ScribeEvent) => act(() => clients.at(-1)!.emit(event));
  const status = () => view.container.querySelector("[data-slot='captions-status']")!.textContent;
  const blocks = () => [...view.container.querySelectorAll("[data-slot='caption-block']")].map((block) => block.textContent);
  return { view, clients, rerender, emit, status, blocks };
}

afterEach(() => useOnboardingStore.setState({ running: false }));

describe("CaptionsPanel", () => {
  it("starts only while recording, on the page's microphone with the language left to the service, and stamps blocks with the recording time", async () => {
    const { clients, rerender, emit, status, blocks, view } = setup("idle");
    expect(screen.getByText("Live captions use your microphone only.")).toBeTruthy();
    const start = screen.getByRole("button", { name: "Start captioning" });
    expect(start).toHaveProperty("disabled", true);
    expect(status()).toBe("Start recording to use live captions");

    rerender("recording", 3);
    expect(status()).toBe("");
    await act(async () => fireEvent.click(start));
    expect(status()).toBe("Connecting...");
    expect(clients[0]).toMatchObject({ deviceId: "mic-7", languageCode: undefined });
    expect(screen.queryByRole("button", { name: "Insert a caption tag" })).toBeNull();

    emit({ type: "session_started", sessionId: "s" });
    expect(status()).toBe("Live");
    expect(screen.getByRole("button", { name: "Insert a caption tag" })).toBeTruthy();
    rerender("recording", 65);
    emit({ type: "partial", text: "photo" });
    expect(view.container.querySelector("[data-slot='caption-partial']")!.textContent).toBe("1:05photo");
    emit({ type: "committed", text: "Photosynthesis.", words: [], languageCode: "en" });
    expect(blocks()).toEqual(["1:05Photosynthesis."]);
    expect(view.container.querySelector("[data-slot='caption-partial']")).toBeNull();
  });

  it("inserts tags by hotkey only while captioning and not during the tour, and stops when the recording pauses", async () => {
    const { clients, rerender, emit, status, blocks, view } = setup("recording");
    fireEvent.keyDown(window, key("KeyI"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Start captioning" })));
    emit({ type: "session_started", sessionId: "s" });

    rerender("recording", 10);
    fireEvent.keyDown(window, key("KeyM"));
    fireEvent.keyDown(window, key("KeyF"));
    act(() => useOnboardingStore.setState({ running: true }));
    fireEvent.keyDown(window, key("KeyA"));
    act(() => useOnboardingStore.setState({ running: false }));
    fireEvent.keyDown(window, key("KeyL"));
    expect(blocks()).toEqual(["0:10[music]", "0:10[laughter]"]);
    // Tags are set apart from speech.
    expect(view.container.querySelector("[data-slot='caption-block'] span + span")!.className).toContain("italic");

    rerender("paused", 11);
    expect(clients[0]!.stop).toHaveBeenCalled();
    expect(status()).toBe("Start recording to use live captions");
    expect(screen.getByRole("button", { name: "Start captioning" })).toHaveProperty("disabled", true);
    fireEvent.keyDown(window, key("KeyI"));
    expect(blocks()).toHaveLength(2);
  });
});
