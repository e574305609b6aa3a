// The translation instance of this window. Modules translate with `t`; components use
// `useTranslation` of react-i18next, which re-renders them when the language changes.
import { createLogger } from "../app/core/logger.ts";
import { createI18n } from "./create-i18n.ts";
import { readStoredLanguage } from "./stored-language.ts";

export { createI18n, type CreateI18nOptions } from "./create-i18n.ts";
export { readStoredLanguage } from "./stored-language.ts";
export { CATALOGS, type Catalog } from "./catalogs.ts";
export {
  DISPLAY_LANGUAGES,
  FALLBACK_LANGUAGE,
  isDisplayLanguageTag,
  primarySubtag,
  type DisplayLanguageTag,
} from "./languages.ts";

const log = createLogger("i18n");

export const i18n = createI18n({
  language: readStoredLanguage(() => window.localStorage, log),
  root: typeof document === "undefined" ? null : document.documentElement,
  react: true,
});

export const t = i18n.t.bind(i18n);

/**
 * Switches every text of this window to `tag` at once. Storing the choice is the preferences
 * store's part (`displayLanguage` of "vt-ui"); other windows pick it up when they next load.
 */
export function setDisplayLanguage(tag: string): void {
  void i18n.changeLanguage(tag);
}
