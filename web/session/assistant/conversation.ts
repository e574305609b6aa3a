// The one seam to the voice-agent service: a conversation over WebRTC with the service's
// client. Unit tests replace this module with vi.mock; the browser suite's build replaces it with
// testing/fake-conversation.ts through a Vite alias of the "e2e" build mode only.
import { Conversation } from "@elevenlabs/client";

export interface ConversationCallbacks {
  onConnect(): void;
  onDisconnect(): void;
  onError(message: string): void;
  onMessage(event: { source: string; message: string }): void;
  onModeChange(event: { mode: string }): void;
  onVadScore(event: { vadScore: number }): void;
}

export interface ConversationOptions extends ConversationCallbacks {
  conversationToken: string;
  connectionType: "webrtc";
  inputDeviceId?: string;
  overrides?: { tts?: { voiceId?: string } };
}

export interface AssistantConversation {
  setVolume(options: { volume: number }): void;
  setMicMuted(muted: boolean): void;
  /** Only where the conversation can move to another microphone. */
  changeInputDevice?(options: { inputDeviceId: string }): Promise<unknown>;
  sendUserMessage(text: string): void;
  sendUserActivity(): void;
  endSession(): Promise<void>;
  getInputByteFrequencyData(): Uint8Array;
  getOutputByteFrequencyData(): Uint8Array;
}

export async function createConversation(options: ConversationOptions): Promise<AssistantConversation> {
  const conversation = await Conversation.startSession({ ...options, textOnly: false });
  return conversation as unknown as AssistantConversation;
}
