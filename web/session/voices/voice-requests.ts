// The reading-voice requests of an upload: its voice list, one voice version, the audio of a
// version, a voice's samples, and speaking a short text. Answers are taken as the server sends
// them, with light guards where a wrong shape would break a caller.
import { apiJson } from "../../app/api/client.ts";
import { idSegment } from "../../app/sessions/session-paths.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";

export const DEFAULT_VOICE_ID = "default";
export const VOICE_SAMPLE_COUNT = 18;

export interface VoiceEntry {
  voiceId: string;
  name?: string;
  description?: string;
  accents?: unknown;
  /** "ready", "processing", or anything else for not made. */
  status: string;
}

export interface VoiceVersion {
  id: string;
  alignmentJson: TranscriptWord[];
}

interface Envelope<T> {
  data?: T;
}

const uploadVoicesPath = (uploadId: string) => `/self/uploads/${idSegment(uploadId)}/voices`;

export async function listVoices(uploadId: string): Promise<VoiceEntry[]> {
  const answer = await apiJson<Envelope<{ voices?: unknown }>>(`${uploadVoicesPath(uploadId)}/list`);
  const voices = answer?.data?.voices;
  if (!Array.isArray(voices)) return [];
  // Entries without an id are dropped; a status that is not text counts as not made.
  return voices.flatMap((entry: unknown) => {
    if (typeof entry !== "object" || entry === null || typeof (entry as VoiceEntry).voiceId !== "string") return [];
    const voice = entry as VoiceEntry;
    return [{ ...voice, status: typeof voice.status === "string" ? voice.status : "" }];
  });
}

/** The version of the upload in that voice, or null while it does not exist (or is unusable). */
export async function getVoiceVersion(uploadId: string, voiceId: string): Promise<VoiceVersion | null> {
  const answer = await apiJson<Envelope<unknown>>(`${uploadVoicesPath(uploadId)}/${idSegment(voiceId)}`);
  const data = answer?.data;
  if (typeof data !== "object" || data === null) return null;
  const version = data as Record<string, unknown>;
  if (typeof version.id !== "string" || version.id === "" || !Array.isArray(version.alignmentJson)) return null;
  return { id: version.id, alignmentJson: version.alignmentJson as TranscriptWord[] };
}

export async function getVoiceVersionAudioUrl(versionId: string): Promise<string> {
  const answer = await apiJson<Envelope<string>>(`/self/voices/${idSegment(versionId)}/get-presigned-url`);
  return answer.data as string;
}

export async function getVoiceSampleUrl(voiceId: string, sample: number): Promise<string> {
  const answer = await apiJson<Envelope<string>>(`/self/voices/${idSegment(voiceId)}/sample/${sample}`);
  return answer.data as string;
}

/** A sample number picked at random, 0 to 17. */
export const randomSampleNumber = (random: () => number = Math.random): number => Math.min(VOICE_SAMPLE_COUNT - 1, Math.floor(random() * VOICE_SAMPLE_COUNT));

/** The spoken text as Base64 MP3; an answer without audio fails. */
export async function speakText(text: string, voiceId: string): Promise<string> {
  const answer = await apiJson<Envelope<{ audioBase64?: unknown }>>("/self/voices/tts", { method: "POST", body: { text, voiceId } });
  const audio = answer?.data?.audioBase64;
  if (typeof audio !== "string" || audio === "") throw new Error("Speech answer has no audio");
  return audio;
}

export const spokenAudioUrl = (audioBase64: string): string => `data:audio/mpeg;base64,${audioBase64}`;
