// Coercions for servers that send flags as numbers or texts, and sizes as texts.
import { z } from "zod";

/**
 * The base boolean rule: a number is true unless it is 0; "0", "false" and "" are false; "1"
 * and "true" are true; any other value is left unchanged (and then fails the boolean check).
 */
export function coerceBooleanValue(value: unknown): unknown {
  if (typeof value === "number") return value !== 0;
  if (value === "0" || value === "false" || value === "") return false;
  if (value === "1" || value === "true") return true;
  return value;
}

/** The base rule; any other value fails. */
export const coercedBoolean = z.preprocess(coerceBooleanValue, z.boolean());

/** The base rule; null and absent stay as they are. */
export const optionalCoercedBoolean = z.preprocess(
  (value) => (value === null || value === undefined ? value : coerceBooleanValue(value)),
  z.boolean().nullable().optional(),
);

/** Null and absent become false; anything else goes through the base rule. */
export const defaultFalseBoolean = z.preprocess(
  (value) => (value === null || value === undefined ? false : coerceBooleanValue(value)),
  z.boolean(),
);

/**
 * A file size sent as a number or a text: a present, non-empty, non-zero value becomes a
 * number; anything else (0, "", null, absent, a text that is no number) becomes null.
 * The text "0" is non-empty, so it gives 0.
 */
export function coerceFileSize(value: unknown): number | null {
  if (typeof value === "number") return value !== 0 && Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value !== "") {
    const size = Number(value);
    return Number.isFinite(size) ? size : null;
  }
  return null;
}

/** A value that may come as a list or as the JSON text of a list; anything else gives null. */
export function parseListOrJsonText(value: unknown): unknown[] | null {
  let list: unknown = value;
  if (typeof value === "string") {
    try {
      list = JSON.parse(value);
    } catch {
      return null;
    }
  }
  return Array.isArray(list) ? list : null;
}

/** Keywords: a list (or its JSON text) keeping only its text elements; else null. */
export function coerceKeywords(value: unknown): string[] | null {
  const list = parseListOrJsonText(value);
  return list === null ? null : list.filter((item): item is string => typeof item === "string");
}
