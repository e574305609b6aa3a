// The AI text tools of the service: define a word, simplify, rewrite in one of five ways and
// proofread. With a chunk callback the answer streams (the text so far, at most every 150 ms);
// without one the JSON answer is validated and its field taken.
import { apiJson, apiStreamPost } from "../../app/api/client.ts";
import { aiTextAnswerSchema, rewriteToneSchema, type RewriteTone } from "../../app/records/ai-text.ts";

export type { RewriteTone };
export { REWRITE_TONES } from "../../app/records/ai-text.ts";

export interface Definition {
  input: string;
  phonetics: string;
  /** The word class. */
  type: string;
  definitions: Partial<Record<"1" | "2" | "3", string>>;
}

export type OnChunk = (textSoFar: string) => void;

const AI_BASE = "/self/openai";

/** Reads the define answer without trusting its shape: missing parts become empty. */
export function toDefinition(data: unknown, word: string): Definition {
  const record = typeof data === "object" && data !== null ? (data as Record<string, unknown>) : {};
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  const list = typeof record.definitions === "object" && record.definitions !== null ? (record.definitions as Record<string, unknown>) : {};
  const definitions: Definition["definitions"] = {};
  for (const key of ["1", "2", "3"] as const) if (typeof list[key] === "string" && list[key] !== "") definitions[key] = list[key];
  return { input: text(record.input) || word, phonetics: text(record.phonetics), type: text(record.type), definitions };
}

/** The definitions that are present, in order. */
export const definitionList = (definition: Definition): string[] => (["1", "2", "3"] as const).flatMap((key) => (definition.definitions[key] ? [definition.definitions[key]] : []));

async function textRequest(path: string, text: string, field: string, onChunk: OnChunk | undefined, signal: AbortSignal | undefined): Promise<string> {
  if (onChunk) return apiStreamPost(`${path}?stream=true`, { text }, onChunk, { signal });
  const answer = aiTextAnswerSchema.parse(await apiJson(path, { method: "POST", body: { text }, signal }));
  const value = answer.data[field];
  if (value === undefined) throw new Error(`AI response is missing the "${field}" field`);
  return value;
}

export const AiTextTools = {
  async define(text: string, signal?: AbortSignal): Promise<Definition> {
    const answer = await apiJson<{ data?: unknown }>(`${AI_BASE}/define`, { method: "POST", body: { text }, signal });
    return toDefinition(answer?.data, text.trim());
  },

  async simplify(text: string, onChunk?: OnChunk, signal?: AbortSignal): Promise<{ simplifiedText: string }> {
    return { simplifiedText: await textRequest(`${AI_BASE}/simplify`, text, "simplified_text", onChunk, signal) };
  },

  async rewrite(text: string, variant: string, onChunk?: OnChunk, signal?: AbortSignal): Promise<{ rewrittenText: string }> {
    // The variant becomes part of the path: only the five known ones are sent.
    const tone = rewriteToneSchema.safeParse(variant);
    if (!tone.success) throw new Error(`Unknown rewrite variant "${variant}"`);
    return { rewrittenText: await textRequest(`${AI_BASE}/${tone.data}`, text, "rewritten_text", onChunk, signal) };
  },

  async proofread(text: string, onChunk?: OnChunk, signal?: AbortSignal): Promise<{ correctedText: string }> {
    return { correctedText: await textRequest(`${AI_BASE}/proofread`, text, "corrected_text", onChunk, signal) };
  },
} as const;

export type AiTextToolsApi = typeof AiTextTools;

/** An abort, which callers drop silently: the request's own signal fired, whatever the error says. */
export const isAbort = (error: unknown, signal?: AbortSignal): boolean => signal?.aborted === true || (error as { name?: string } | null)?.name === "AbortError";
