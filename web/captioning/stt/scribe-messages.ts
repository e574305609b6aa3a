// What the speech-to-text service sends, checked before it becomes an event of the client.
import { z } from "zod";

export interface ScribeWord {
  text: string;
  /** Seconds. */
  start: number;
  end: number;
  type: string;
  speakerId: string | null;
}

export type ScribeEvent =
  | { type: "session_started"; sessionId: string }
  | { type: "partial"; text: string }
  | { type: "committed"; text: string; words: ScribeWord[]; languageCode: string | null }
  | { type: "error"; message: string };

export const SCRIBE_ERROR_TYPES = ["error", "auth_error", "quota_exceeded", "rate_limited", "session_time_limit_exceeded"] as const;

// A field of the wrong type reads as absent: the message still counts.
const text = z.string().optional().catch(undefined);
const seconds = z.number().finite().optional().catch(undefined);

const wordSchema = z.object({ text, start: seconds, end: seconds, type: text, speaker_id: text });

const messageSchema = z.object({ message_type: z.string() }).passthrough();

const sessionStarted = z.object({ session_id: text });
const partial = z.object({ text });
const committed = z.object({
  text,
  words: z.array(z.unknown()).optional().catch(undefined),
  language_code: text,
});
const errorMessage = z.object({ error: z.string().optional().catch(undefined) });

function toWord(value: unknown): ScribeWord | null {
  const parsed = wordSchema.safeParse(value);
  if (!parsed.success) return null;
  const word = parsed.data;
  return { text: word.text ?? "", start: word.start ?? 0, end: word.end ?? 0, type: word.type ?? "word", speakerId: word.speaker_id ?? null };
}

export type ParsedScribeText = { kind: "event"; event: ScribeEvent } | { kind: "ignored" } | { kind: "invalid-json" };

/** One text frame of the socket as an event; other message types are ignored. */
export function parseScribeText(data: string): ParsedScribeText {
  let json: unknown;
  try {
    json = JSON.parse(data);
  } catch {
    return { kind: "invalid-json" };
  }
  const message = messageSchema.safeParse(json);
  if (!message.success) return { kind: "ignored" };
  const type = message.data.message_type;
  const body = message.data;
  switch (type) {
    case "session_started":
      return { kind: "event", event: { type: "session_started", sessionId: sessionStarted.parse(body).session_id ?? "" } };
    case "partial_transcript":
      return { kind: "event", event: { type: "partial", text: partial.parse(body).text ?? "" } };
    case "committed_transcript_with_timestamps": {
      const data = committed.parse(body);
      const words = (data.words ?? []).map(toWord).filter((word): word is ScribeWord => word !== null);
      return { kind: "event", event: { type: "committed", text: data.text ?? "", words, languageCode: data.language_code ?? null } };
    }
  }
  if ((SCRIBE_ERROR_TYPES as readonly string[]).includes(type)) {
    return { kind: "event", event: { type: "error", message: errorMessage.parse(body).error ?? type } };
  }
  return { kind: "ignored" };
}
