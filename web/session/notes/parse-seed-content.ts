// Stored editor JSON (professional notes written before the shared documents) as a document to
// seed an empty shared document with; nothing when there is nothing usable.
import type { JSONContent } from "@tiptap/core";
import { createLogger } from "../../app/core/logger.ts";

const log = createLogger("NoteSeed");

export function parseSeedContent(stored: string): JSONContent | undefined {
  if (stored.trim() === "") return undefined;
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    log.warn("seed content was not valid JSON, leaving the document empty");
    return undefined;
  }
  if (Array.isArray(value)) return value.length > 0 ? { type: "doc", content: value as JSONContent[] } : undefined;
  if (value !== null && typeof value === "object") {
    const record = value as Record<string, unknown>;
    if (record.type === "doc" || record.type === undefined) {
      if (!Array.isArray(record.content)) {
        log.warn("seed content had no content array, leaving the document empty");
        return undefined;
      }
      if (record.content.length === 0) return undefined;
      return { ...(record as JSONContent), type: "doc" };
    }
  }
  log.warn("seed content was not a TipTap document, leaving the document empty");
  return undefined;
}
