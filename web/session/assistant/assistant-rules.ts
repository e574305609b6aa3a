// The study assistant's timings, thresholds and stored preferences.
import { createLogger } from "../../app/core/logger.ts";

const log = createLogger("StudyAssistant");

export const NO_MIC_INPUT_MS = 10_000;
/** A voice-activity score above this counts as hearing the user. */
export const HEARD_SCORE = 0.05;
export const SPEECH_START_SCORE = 0.9;
export const SPEECH_END_SCORE = 0.1;
export const END_OF_SPEECH_MS = 1_000;
/** Speech at least this long makes the agent "thinking" before its transcript arrives. */
export const THINKING_SPEECH_MS = 2_000;
export const THINKING_CLEAR_MS = 30_000;
export const SETTLE_MS = 500;
export const METER_INTERVAL_MS = 50;
export const AGENT_VOLUME = 0.5;

export const DISCLAIMER_HIDDEN_KEY = "vt-ai-disclaimer-hidden";
export const TALK_PREFERENCE_KEY = "vt-agent-talk-preference";

export type Role = "user" | "agent";
export interface AssistantMessage {
  role: Role;
  text: string;
}

/** An incoming message as one message per non-blank line. */
export function messagesOf(source: string, text: string): AssistantMessage[] {
  const role: Role = source === "user" ? "user" : "agent";
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "")
    .map((line) => ({ role, text: line }));
}

/** The meter's user volume, 0 to 10, from the input's frequency bytes. */
export function userVolumeOf(bytes: Uint8Array): number {
  let largest = 0;
  for (const value of bytes) if (value > largest) largest = value;
  return Math.floor((largest / 255) * 10);
}

/** The orb's output level, 0 to 1; 0 when the bytes cannot be read. */
export function outputLevelOf(read: () => Uint8Array): number {
  try {
    let largest = 0;
    for (const value of read()) if (value > largest) largest = value;
    return largest / 255;
  } catch {
    return 0;
  }
}

export function readDisclaimerHidden(): boolean {
  try {
    return localStorage.getItem(DISCLAIMER_HIDDEN_KEY) === "true";
  } catch (error) {
    log.warn("localStorage unavailable reading AI disclaimer preference", error);
    return false;
  }
}

export function writeDisclaimerHidden(): void {
  try {
    localStorage.setItem(DISCLAIMER_HIDDEN_KEY, "true");
  } catch (error) {
    log.warn("localStorage unavailable saving AI disclaimer dismissal", error);
  }
}

export function writeTalkPreference(talk: boolean): void {
  try {
    localStorage.setItem(TALK_PREFERENCE_KEY, talk ? "talk" : "mute");
  } catch (error) {
    log.warn("localStorage unavailable saving agent talk preference", error);
  }
}

/** Debian's WebKitGTK has no WebRTC: the assistant cannot run there. */
export const hasWebRtc = (): boolean => typeof globalThis.RTCPeerConnection === "function";
