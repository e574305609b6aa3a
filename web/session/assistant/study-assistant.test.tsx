// The study assistant on a stand-in conversation: what a start passes, the settling step, the
// no-input watch, the thinking indicator's timing, messages, errors, text-only mode, closing the
// panel, the stored preferences and the microphone message.
import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { device, installMediaDoubles, type FakeMediaDevices } from "../../recording/audio/audio-test-doubles.ts";
import { PREFERRED_INPUT_DEVICE_KEY } from "../../recording/audio/preferred-input-device.ts";
import { messagesAt } from "../../app/services/testing/captured-log.ts";
import { fakeConversation } from "./testing/fake-conversation.ts";
import { StudyAssistantPanel } from "./study-assistant-panel.tsx";
import { StudyAssistantProvider, useStudyAssistantContext, type StudyAssistantProviderProps } from "./study-assistant-provider.tsx";
import { StudyAssistant } from "./study-assistant.tsx";

vi.mock("./conversation.ts", () => import("./testing/fake-conversation.ts"));
vi.mock("./assistant-orb.tsx", () => ({ AssistantOrb: () => null }));
vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.setConfig({ testTimeout: 30_000 });

const VOICES = { voices: [{ voiceId: "iris", name: "Iris" }, { voiceId: "otto", name: "Otto" }], defaultVoiceId: "iris" };

let media: FakeMediaDevices;
beforeEach(() => {
  vi.useFakeTimers();
  media = installMediaDoubles();
  media.list = [device("mic-a", "Desk mic"), device("mic-b", "Headset")];
  media.picked = "mic-a";
  localStorage.clear();
  localStorage.setItem(PREFERRED_INPUT_DEVICE_KEY, "mic-b");
  fakeConversation.reset();
  vi.stubGlobal("RTCPeerConnection", class {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

type Props = Omit<StudyAssistantProviderProps, "children">;
const defaults: Props = { active: true, onGetToken: async () => "token-1", onGetVoices: async () => VOICES, displayLanguageName: "English", preferredVoiceId: "otto" };

async function flush(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function mount(props: Partial<Props> = {}) {
  const all = { ...defaults, ...props };
  const view = render(
    <StudyAssistantProvider {...all}>
      <StudyAssistantPanel />
    </StudyAssistantProvider>,
  );
  await flush();
  return { rerender: (next: Partial<Props>) => view.rerender(<StudyAssistantProvider {...all} {...next}><StudyAssistantPanel /></StudyAssistantProvider>) };
}

/** Starts a conversation, connects it and lets the settling step run. */
async function converse(textOnly = false) {
  fireEvent.click(screen.getByRole("button", { name: textOnly ? "Start text-only conversation" : "Start conversation" }));
  await flush();
  act(() => fakeConversation.connect());
  await flush(500);
}

const calls = (name: string) => fakeConversation.calls.filter((call) => call.name === name).map((call) => call.args[0]);
const alertText = () => screen.queryByRole("alert")?.textContent ?? null;
const thinkingShown = () => screen.queryByRole("status", { name: "Thinking" }) !== null;

describe("starting", () => {
  it("passes the token, WebRTC, the chosen device and voice; settles onto the chosen microphone with the agent audible", async () => {
    await mount();
    fireEvent.click(screen.getByRole("button", { name: "Assistant voice: Otto" }));
    await flush();
    const chooser = screen.getByRole("dialog");
    expect(chooser.textContent).toContain("Iris");
    fireEvent.keyDown(chooser, { key: "Escape" });
    await flush();
    expect(screen.queryByRole("dialog")).toBeNull();
    await converse();
    expect(fakeConversation.starts).toEqual([{ conversationToken: "token-1", connectionType: "webrtc", inputDeviceId: "mic-b", overrides: { tts: { voiceId: "otto" } } }]);
    // The system reported mic-a for the permission stream: the conversation moves to mic-b.
    expect(calls("setMicMuted")).toEqual([false]);
    expect(calls("changeInputDevice")).toEqual([{ inputDeviceId: "mic-b" }]);
    expect(calls("setVolume")).toEqual([{ volume: 0.5 }]);
    expect(screen.getByText("Listening")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Switch to text" })).toBeTruthy();
  });

  it("a failed start or a missing token loader", async () => {
    fakeConversation.failNextStart = true;
    await mount();
    fireEvent.click(screen.getByRole("button", { name: "Start conversation" }));
    await flush();
    expect(alertText()).toBe("Failed to connect to the study assistant. Please try again.");
    expect(messagesAt("error")).toContain("Failed to start session");
    cleanup();
    render(<StudyAssistant {...defaults} onGetToken={undefined} />);
    expect(screen.getByText("Study assistant unavailable")).toBeTruthy();
  });

  it("without WebRTC the tile says the assistant is unavailable", () => {
    vi.stubGlobal("RTCPeerConnection", undefined);
    render(<StudyAssistant {...defaults} />);
    expect(screen.getByText("Study assistant unavailable")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Start conversation" })).toBeNull();
  });

  it("shows the microphone message without devices, and clears it when one appears", async () => {
    media.list = [];
    await mount();
    expect(alertText()).toBe("We can't reach your microphone. Check your browser's microphone permission and that a mic is connected.");
    media.list = [device("mic-c", "USB mic")];
    await act(async () => void media.dispatchEvent(new Event("devicechange")));
    await flush();
    expect(alertText()).toBeNull();
  });

  it("uses the context only inside the provider", () => {
    const Outside = () => {
      useStudyAssistantContext();
      return null;
    };
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Outside />)).toThrow("useStudyAssistantContext must be used within a StudyAssistantProvider");
  });
});

describe("during a voice conversation", () => {
  it.each([
    ["no voice activity shows the no-input message after 10 s", null, true],
    ["a score of 0.06 before then prevents it", 0.06, false],
    ["a score of 0.05 does not count as hearing the user", 0.05, true],
  ])("%s", async (_name, score, shown) => {
    await mount();
    await converse();
    await flush(4_000);
    if (score !== null) act(() => fakeConversation.vad(score));
    await flush(5_499);
    expect(alertText()).toBeNull();
    await flush(1);
    expect(alertText()).toBe(shown ? "We can't hear anything from your microphone. Check it isn't muted, or pick a different one below." : null);
  });

  it("an utterance of 2.1 s shows thinking 1 s after it ends; an agent message, speaking or 30 s clears it; a short one does not", async () => {
    await mount();
    await converse();
    const utter = async (ms: number) => {
      act(() => fakeConversation.vad(0.9));
      await flush(ms);
      act(() => fakeConversation.vad(0.1));
    };
    await utter(2_100);
    await flush(999);
    expect(thinkingShown()).toBe(false);
    await flush(1);
    expect(thinkingShown()).toBe(true);
    act(() => fakeConversation.message("ai", "Mitosis has four phases."));
    expect(thinkingShown()).toBe(false);

    await utter(2_000);
    await flush(1_000);
    expect(thinkingShown()).toBe(true);
    act(() => fakeConversation.mode("speaking"));
    expect(thinkingShown()).toBe(false);
    expect(screen.getByText("Speaking")).toBeTruthy();

    act(() => fakeConversation.mode("listening"));
    await utter(2_500);
    await flush(1_000);
    expect(thinkingShown()).toBe(true);
    await flush(29_999);
    expect(thinkingShown()).toBe(true);
    await flush(1);
    expect(thinkingShown()).toBe(false);

    // A shorter utterance shows nothing until its transcript arrives.
    await utter(1_500);
    await flush(1_000);
    expect(thinkingShown()).toBe(false);
  });

  it("lists a three-line agent message as three messages, and an error as a lost connection with Restart", async () => {
    await mount();
    await converse();
    act(() => fakeConversation.message("ai", "First.\n\nSecond.\nThird."));
    act(() => fakeConversation.message("user", "What is mitosis?"));
    const items = [...document.querySelectorAll("[data-slot='assistant-messages'] li")].map((item) => [item.getAttribute("data-role"), item.textContent]);
    expect(items).toEqual([["agent", "First."], ["agent", "Second."], ["agent", "Third."], ["user", "What is mitosis?"]]);
    expect(thinkingShown()).toBe(true);
    act(() => fakeConversation.error("ice failed"));
    expect(alertText()).toBe("Connection lost - try again soon.");
    expect(thinkingShown()).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Restart" }));
    expect(screen.getByRole("button", { name: "Start conversation" })).toBeTruthy();
    expect(document.querySelectorAll("[data-slot='assistant-messages'] li")).toHaveLength(0);
  });

  it("closing the panel mid-conversation ends it and gives the start screen", async () => {
    const view = await mount();
    await converse();
    view.rerender({ active: false });
    await flush();
    expect(calls("endSession")).toHaveLength(1);
    view.rerender({ active: true });
    await flush();
    expect(screen.getByRole("button", { name: "Start conversation" })).toBeTruthy();
  });
});

describe("text-only", () => {
  it("keeps the microphone muted and the agent silent until Start voice input; sends typed questions", async () => {
    await mount();
    await converse(true);
    expect(calls("setMicMuted")).toEqual([true]);
    expect(calls("setVolume")).toEqual([{ volume: 0 }]);
    expect(calls("changeInputDevice")).toEqual([]);
    // No no-input watch in text mode.
    await flush(11_000);
    expect(alertText()).toBeNull();

    const composer = screen.getByRole("textbox", { name: "Get quick answers from your study content…" });
    fireEvent.change(composer, { target: { value: "  What is prophase?  " } });
    expect(calls("sendUserActivity")).toHaveLength(1);
    fireEvent.keyDown(composer, { key: "Enter" });
    expect(calls("sendUserMessage")).toEqual(["What is prophase?"]);
    expect(thinkingShown()).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Start voice input" }));
    expect(calls("setMicMuted")).toEqual([true, false]);
    expect(screen.getByRole("button", { name: "Switch to text" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Unmute assistant" }));
    expect(calls("setVolume")).toEqual([{ volume: 0 }, { volume: 0.5 }]);
  });
});

describe("stored preferences", () => {
  it("writes the disclaimer dismissal and the talk preference under their keys; a dismissed disclaimer stays hidden", async () => {
    await mount();
    await converse();
    expect(screen.getByText(/The study assistant uses AI/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(localStorage.getItem("vt-ai-disclaimer-hidden")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Mute assistant" }));
    expect(localStorage.getItem("vt-agent-talk-preference")).toBe("mute");
    fireEvent.click(screen.getByRole("button", { name: "Unmute assistant" }));
    expect(localStorage.getItem("vt-agent-talk-preference")).toBe("talk");
    cleanup();
    await mount();
    await converse();
    expect(screen.queryByText(/The study assistant uses AI/)).toBeNull();
  });
});
