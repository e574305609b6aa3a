// The study assistant in its own window: it runs there without being asked, on this session's
// token (its id encoded in the path), the agent's "eng" voices, the reading voice of the display
// language and voice samples numbered 0 to 17.
import "../../i18n/index.ts";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n } from "../../i18n/index.ts";
import { device, installMediaDoubles } from "../../recording/audio/audio-test-doubles.ts";
import { fakeConversation } from "../assistant/testing/fake-conversation.ts";
import { useReadingVoiceStore } from "../voices/reading-voice-store.ts";
import { PopoutAssistant } from "./popout-assistant.tsx";

const apiJson = vi.hoisted(() => vi.fn());
vi.mock("../../app/api/client.ts", async (original) => ({ ...(await original<typeof import("../../app/api/client.ts")>()), apiJson }));
vi.mock("../assistant/conversation.ts", () => import("../assistant/testing/fake-conversation.ts"));
vi.mock("../assistant/assistant-orb.tsx", () => ({ AssistantOrb: () => null }));
vi.setConfig({ testTimeout: 30_000 });

const ANSWERS: Record<string, unknown> = {
  "/self/agents/s%2F1": { data: { token: "token-s1", agent: { elevenLabsAgentId: "agent-1" } } },
  "/self/agents/voices/eng": { data: { voices: [{ voiceId: "iris", name: "Iris" }, { voiceId: "otto", name: "Otto" }], defaultVoiceId: "iris" } },
};

beforeEach(async () => {
  const media = installMediaDoubles();
  media.list = [device("mic-a", "Desk mic")];
  media.picked = "mic-a";
  localStorage.clear();
  fakeConversation.reset();
  vi.stubGlobal("RTCPeerConnection", class {});
  apiJson.mockImplementation(async (path: string) => {
    if (path in ANSWERS) return ANSWERS[path];
    if (path.startsWith("/self/voices/")) return { data: "blob:sample" };
    throw new Error(`unexpected ${path}`);
  });
  await i18n.changeLanguage("en-US");
  useReadingVoiceStore.getState().setVoiceForLanguage("en-US", "otto");
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  apiJson.mockReset();
  useReadingVoiceStore.getState().reset();
});

describe("the assistant's window", () => {
  it("starts on the reading voice of the display language and converses on this session's token", async () => {
    render(<PopoutAssistant sessionId="s/1" />);
    // The voice button stands once the voices have loaded, with the start buttons enabled.
    await screen.findByRole("button", { name: "Assistant voice: Otto" });
    const start = screen.getByRole<HTMLButtonElement>("button", { name: "Start conversation" });
    expect(start.disabled).toBe(false);
    fireEvent.click(start);
    await waitFor(() => expect(fakeConversation.starts).toHaveLength(1));
    expect(fakeConversation.starts[0]).toMatchObject({ conversationToken: "token-s1", connectionType: "webrtc", inputDeviceId: "mic-a", overrides: { tts: { voiceId: "otto" } } });
  });

  it("falls back to the agent's default voice and previews samples 0 to 17 in the chooser named for the language", async () => {
    useReadingVoiceStore.getState().reset();
    vi.spyOn(Math, "random").mockReturnValue(0.9999);
    render(<PopoutAssistant sessionId="s/1" />);
    fireEvent.click(await screen.findByRole("button", { name: "Assistant voice: Iris" }));
    const chooser = await screen.findByRole("dialog", { name: "Choose a reading voice" });
    expect(chooser.textContent).toContain("English (US)");
    fireEvent.click(screen.getByRole("button", { name: "Preview Otto" }));
    await waitFor(() => expect(apiJson).toHaveBeenCalledWith("/self/voices/otto/sample/17"));
  });

  it("says it is unavailable where the window has no WebRTC", async () => {
    vi.stubGlobal("RTCPeerConnection", undefined);
    render(<PopoutAssistant sessionId="s/1" />);
    expect(screen.getByRole("status").textContent).toBe("Study assistant unavailable");
    expect(apiJson).not.toHaveBeenCalled();
  });
});
