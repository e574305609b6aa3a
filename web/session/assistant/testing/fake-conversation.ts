// A stand-in conversation of the voice-agent service: it records its start options and calls,
// and lets a test fire the service's callbacks. In the browser suite's build it replaces
// ../conversation.ts and is reachable from the page as window.__vtFakeConversation.
import type { AssistantConversation, ConversationOptions } from "../conversation.ts";

export interface FakeConversationCall {
  name: string;
  args: unknown[];
}

export interface FakeConversationControl {
  /** Start options of every conversation, oldest first (callbacks left out). */
  starts: Omit<ConversationOptions, keyof import("../conversation.ts").ConversationCallbacks>[];
  calls: FakeConversationCall[];
  /** Levels 0 to 255 that the frequency reads answer with. */
  inputLevel: number;
  outputLevel: number;
  /** Whether the next start fails. */
  failNextStart: boolean;
  /** Whether conversations can change their microphone. */
  canChangeDevice: boolean;
  connect(): void;
  disconnect(): void;
  error(message?: string): void;
  message(source: string, message: string): void;
  mode(mode: string): void;
  vad(score: number): void;
  reset(): void;
}

let current: ConversationOptions | null = null;

export const fakeConversation: FakeConversationControl = {
  starts: [],
  calls: [],
  inputLevel: 0,
  outputLevel: 0,
  failNextStart: false,
  canChangeDevice: true,
  connect: () => current?.onConnect(),
  disconnect: () => current?.onDisconnect(),
  error: (message = "connection dropped") => current?.onError(message),
  message: (source, message) => current?.onMessage({ source, message }),
  mode: (mode) => current?.onModeChange({ mode }),
  vad: (vadScore) => current?.onVadScore({ vadScore }),
  reset() {
    current = null;
    this.starts.length = 0;
    this.calls.length = 0;
    this.inputLevel = 0;
    this.outputLevel = 0;
    this.failNextStart = false;
    this.canChangeDevice = true;
  },
};

const record = (name: string, ...args: unknown[]) => void fakeConversation.calls.push({ name, args });
const levels = (level: number) => new Uint8Array(32).fill(Math.max(0, Math.min(255, Math.round(level))));

export async function createConversation(options: ConversationOptions): Promise<AssistantConversation> {
  const { onConnect: _a, onDisconnect: _b, onError: _c, onMessage: _d, onModeChange: _e, onVadScore: _f, ...start } = options;
  fakeConversation.starts.push(structuredClone(start));
  if (fakeConversation.failNextStart) {
    fakeConversation.failNextStart = false;
    throw new Error("The fake conversation refused to start");
  }
  current = options;
  const conversation: AssistantConversation = {
    setVolume: (volume) => record("setVolume", volume),
    setMicMuted: (muted) => record("setMicMuted", muted),
    sendUserMessage: (text) => record("sendUserMessage", text),
    sendUserActivity: () => record("sendUserActivity"),
    endSession: async () => {
      record("endSession");
      if (current === options) current = null;
    },
    getInputByteFrequencyData: () => levels(fakeConversation.inputLevel),
    getOutputByteFrequencyData: () => levels(fakeConversation.outputLevel),
  };
  if (fakeConversation.canChangeDevice) conversation.changeInputDevice = async (device) => record("changeInputDevice", device);
  return conversation;
}

if (typeof window !== "undefined") (window as { __vtFakeConversation?: FakeConversationControl }).__vtFakeConversation = fakeConversation;
