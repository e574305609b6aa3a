// The display language a window starts in: the one kept in the "vt-ui" preferences, else en-US.
import type { Logger } from "../app/core/logger.ts";
import { FALLBACK_LANGUAGE } from "./languages.ts";

const PREFERENCES_KEY = "vt-ui";

/**
 * Reads `state.displayLanguage` of the persisted preferences. The storage is passed as a getter
 * because merely touching `localStorage` throws where storage is blocked; an unreadable or
 * malformed entry costs only the stored language.
 */
export function readStoredLanguage(storage: () => Pick<Storage, "getItem">, log: Pick<Logger, "warn">): string {
  try {
    const text = storage().getItem(PREFERENCES_KEY);
    if (text === null) return FALLBACK_LANGUAGE;
    const stored: unknown = JSON.parse(text);
    const language = isRecord(stored) && isRecord(stored.state) ? stored.state.displayLanguage : undefined;
    // Anything but a non-empty text (hand-edited entries) would reach i18next as a language code.
    return typeof language === "string" && language !== "" ? language : FALLBACK_LANGUAGE;
  } catch (error) {
    log.warn("Failed to read stored language from localStorage", error);
    return FALLBACK_LANGUAGE;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}
