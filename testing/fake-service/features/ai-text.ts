// AI text tools under /self/openai: define a word, simplify, the five rewrites and proofread.
// With "?stream=true" the answer is the plain UTF-8 text, written in chunks whose size and
// spacing a test sets (`aiTextSettings`); without it, the JSON envelope with the answer field,
// which a test can switch off to play a service that leaves it out. Faults apply as to any route.
import { HttpError, ok, type ApiAnswer, type ApiRequest } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import type { FakeState } from "../state.ts";

export const AI_REWRITE_VARIANTS = ["shorter", "longer", "clearer", "formal", "casual"] as const;

export interface AiTextSettings {
  /** Characters per streamed chunk (the last may be shorter). */
  chunkSize: number;
  /** Time between two streamed chunks. */
  intervalMs: number;
  /** The non-streaming answers leave their answer field out. */
  dropAnswerField: boolean;
  /** When set, simplify, rewrite and proofread answer this text instead of their own. */
  answerText: string | null;
}

const DEFAULTS: AiTextSettings = { chunkSize: 16, intervalMs: 20, dropAnswerField: false, answerText: null };

export const aiTextSettings = (state: FakeState) => state.feature<AiTextSettings>("ai-text", () => ({ ...DEFAULTS }));

const MAX_TEXT = 20_000;

function textOf(request: ApiRequest): string {
  const body = request.body;
  const text = body !== null && typeof body === "object" ? (body as Record<string, unknown>).text : undefined;
  if (typeof text !== "string" || text.trim() === "") throw new HttpError(400, "text is required");
  if (text.length > MAX_TEXT) throw new HttpError(400, "text is too long");
  return text;
}

/** Splits into pieces of `size` characters without cutting a character in two. */
export function chunksOf(text: string, size: number): string[] {
  const characters = [...text];
  const pieces: string[] = [];
  for (let at = 0; at < characters.length; at += Math.max(1, size)) pieces.push(characters.slice(at, at + Math.max(1, size)).join(""));
  return pieces;
}

const VARIANT_WORDS: Record<(typeof AI_REWRITE_VARIANTS)[number], string> = {
  shorter: "In short",
  longer: "At greater length",
  clearer: "Put clearly",
  formal: "Formally",
  casual: "Casually",
};

function proofread(text: string): string {
  const fixed = text.trim().replace(/\bteh\b/g, "the").replace(/\s+/g, " ");
  const capital = fixed.charAt(0).toUpperCase() + fixed.slice(1);
  return /[.!?]$/.test(capital) ? capital : `${capital}.`;
}

export const aiTextFeature: Feature = {
  name: "ai-text",
  routes(table, service) {
    const { state } = service;

    const answer = (request: ApiRequest, field: string, produce: (text: string) => string): ApiAnswer => {
      service.requireUser(request);
      const settings = aiTextSettings(state);
      const result = settings.answerText ?? produce(textOf(request));
      if (request.query.get("stream") === "true") {
        return { status: 200, headers: { "Content-Type": "text/plain; charset=utf-8" }, chunks: { pieces: chunksOf(result, settings.chunkSize), intervalMs: settings.intervalMs } };
      }
      return ok(settings.dropAnswerField ? {} : { [field]: result });
    };

    table.post("/self/openai/define", (request) => {
      service.requireUser(request);
      const word = textOf(request).trim();
      return ok({
        input: word,
        phonetics: `/${word.toLowerCase()}/`,
        type: "noun",
        definitions: { 1: `The first sense of ${word}.`, 2: `A second sense of ${word}.`, 3: `A rarer sense of ${word}.` },
      });
    });
    table.post("/self/openai/simplify", (request) => answer(request, "simplified_text", (text) => `In simple words: ${text.trim()}`));
    for (const variant of AI_REWRITE_VARIANTS) {
      table.post(`/self/openai/${variant}`, (request) => answer(request, "rewritten_text", (text) => `${VARIANT_WORDS[variant]}: ${text.trim()}`));
    }
    table.post("/self/openai/proofread", (request) => answer(request, "corrected_text", proofread));
  },
};
