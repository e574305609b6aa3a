// The eight catalogs, compiled into the interface so every text is there from the first render.
import enCA from "./locales/en-CA.json";
import enGB from "./locales/en-GB.json";
import enUS from "./locales/en-US.json";
import esES from "./locales/es-ES.json";
import esUS from "./locales/es-US.json";
import frCA from "./locales/fr-CA.json";
import frFR from "./locales/fr-FR.json";
import nbNO from "./locales/nb-NO.json";
import type { DisplayLanguageTag } from "./languages.ts";

/** A catalog: groups of texts, nested one or two levels below the group. */
export interface Catalog {
  readonly [name: string]: string | Catalog;
}

export const CATALOGS: Readonly<Record<DisplayLanguageTag, Catalog>> = {
  "en-US": enUS,
  "en-GB": enGB,
  "en-CA": enCA,
  "fr-FR": frFR,
  "fr-CA": frCA,
  "es-ES": esES,
  "es-US": esUS,
  "nb-NO": nbNO,
};

/** The texts of a catalog by dotted key ("folder.share.badgeAdded"), in catalog order. */
export function flattenCatalog(catalog: Catalog, prefix = ""): Map<string, string> {
  const texts = new Map<string, string>();
  for (const [name, value] of Object.entries(catalog)) {
    if (typeof value === "string") texts.set(prefix + name, value);
    else for (const [key, text] of flattenCatalog(value, `${prefix}${name}.`)) texts.set(key, text);
  }
  return texts;
}
