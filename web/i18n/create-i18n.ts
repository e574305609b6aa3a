// Creates a translation instance over the bundled catalogs, ready before it returns.
import i18next, { type i18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { CATALOGS } from "./catalogs.ts";
import { FALLBACK_LANGUAGE, primarySubtag } from "./languages.ts";

export interface CreateI18nOptions {
  /** The language to start in; a tag outside the eight falls back to en-US texts. */
  language: string;
  /** The element whose `lang` follows the language (the document's root element). */
  root?: { lang: string } | null;
  /** Register with the React binding, so `useTranslation` re-renders on a language change. */
  react?: boolean;
}

const resources = Object.fromEntries(
  Object.entries(CATALOGS).map(([tag, catalog]) => [tag, { translation: catalog }]),
);

export function createI18n({ language, root = null, react = false }: CreateI18nOptions): i18n {
  const instance = i18next.createInstance();
  if (react) instance.use(initReactI18next);
  void instance.init({
    resources,
    lng: language,
    fallbackLng: FALLBACK_LANGUAGE,
    initAsync: false,
    // Values are inserted as given; the rendering layer escapes them.
    interpolation: { escapeValue: false },
    react: { useSuspense: false },
  });
  keepTwoPluralForms(instance);
  if (root) {
    const syncLang = () => {
      root.lang = primarySubtag(instance.language);
    };
    syncLang();
    instance.on("languageChanged", syncLang);
  }
  return instance;
}

interface PluralRule {
  select(count: number): string;
  resolvedOptions(): { pluralCategories: string[] };
}

interface PluralResolver {
  getRule(code: string, options?: object): PluralRule | undefined;
}

/**
 * The catalogs hold only "_one" and "_other" forms. CLDR gives French and Spanish a "many"
 * category (1,000,000 and up), for which i18next would look up a missing "_many" key and then
 * show the singular base text, or the English text where there is no base key. Every category
 * but "one" therefore reads as "other".
 */
function keepTwoPluralForms(instance: i18n): void {
  const resolver = instance.services.pluralResolver as PluralResolver;
  const getRule = resolver.getRule.bind(resolver);
  const wrapped = new WeakMap<PluralRule, PluralRule>();
  resolver.getRule = (code, options) => {
    const rule = getRule(code, options);
    if (!rule) return rule;
    let twoForms = wrapped.get(rule);
    if (!twoForms) {
      twoForms = {
        select: (count) => (rule.select(count) === "one" ? "one" : "other"),
        resolvedOptions: () => ({ ...rule.resolvedOptions(), pluralCategories: ["one", "other"] }),
      };
      wrapped.set(rule, twoForms);
    }
    return twoForms;
  };
}
