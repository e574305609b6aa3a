// The study assistant's requests: a conversation token for the session, the agent's voices.
// Answers are used as sent, behind light guards: no token fails with a message, a voice list
// that is no list reads as empty.
import { apiJson } from "../../app/api/client.ts";
import { idSegment } from "../../app/api/id-segment.ts";
import type { AgentVoice, AgentVoices } from "./study-assistant-provider.tsx";

const isRecord = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object" && !Array.isArray(value);

export async function getAgentToken(sessionId: string): Promise<string> {
  const answer = await apiJson<unknown>(`/self/agents/${idSegment(sessionId)}`);
  const data = isRecord(answer) ? answer.data : undefined;
  const token = isRecord(data) ? data.token : undefined;
  if (typeof token !== "string" || token === "") throw new Error("The agent answer carried no token");
  return token;
}

export async function getAgentVoices(language = "eng"): Promise<AgentVoices> {
  const answer = await apiJson<unknown>(`/self/agents/voices/${idSegment(language)}`);
  const data = isRecord(answer) ? answer.data : undefined;
  const list = isRecord(data) && Array.isArray(data.voices) ? data.voices : [];
  const voices = list.filter((voice): voice is AgentVoice => isRecord(voice) && typeof voice.voiceId === "string");
  const defaultVoiceId = isRecord(data) && typeof data.defaultVoiceId === "string" ? data.defaultVoiceId : null;
  return { voices, defaultVoiceId };
}
