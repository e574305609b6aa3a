// The display languages the settings offer, in their order, with the labels shown for them.

export const FALLBACK_LANGUAGE = "en-US";

export const DISPLAY_LANGUAGES = [
  { tag: "en-US", label: "English (US)" },
  { tag: "en-GB", label: "English (UK)" },
  { tag: "en-CA", label: "English (Canada)" },
  { tag: "fr-FR", label: "French" },
  { tag: "fr-CA", label: "French (Canada)" },
  { tag: "es-ES", label: "Spanish" },
  { tag: "es-US", label: "Spanish (US)" },
  { tag: "nb-NO", label: "Norwegian" },
] as const;

export type DisplayLanguageTag = (typeof DISPLAY_LANGUAGES)[number]["tag"];

export function isDisplayLanguageTag(value: unknown): value is DisplayLanguageTag {
  return DISPLAY_LANGUAGES.some((language) => language.tag === value);
}

/** The part of a language tag before its first "-" ("fr" for "fr-CA"): the document's `lang`. */
export function primarySubtag(tag: string): string {
  const dash = tag.indexOf("-");
  return dash < 0 ? tag : tag.slice(0, dash);
}
