// AI text tools.
import { z } from "zod";
import { envelopeSchema } from "./envelope.ts";

export const REWRITE_TONES = ["shorter", "longer", "clearer", "formal", "casual"] as const;
/** Validated before it becomes part of a request path. */
export const rewriteToneSchema = z.enum(REWRITE_TONES);
export type RewriteTone = z.infer<typeof rewriteToneSchema>;

/** An envelope whose `data` maps field names to texts. */
export const aiTextAnswerSchema = envelopeSchema(z.record(z.string(), z.string()));
export type AiTextAnswer = z.infer<typeof aiTextAnswerSchema>;

/** A selection longer than this is refused by the read-aloud action. */
export const readAloudMaxCharacters = 5000;
