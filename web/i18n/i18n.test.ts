import { act, render } from "@testing-library/react";
import { createElement } from "react";
import { I18nextProvider, useTranslation } from "react-i18next";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createI18n } from "./create-i18n.ts";
import { i18n as appI18n, setDisplayLanguage, t as appT } from "./index.ts";
import { readStoredLanguage } from "./stored-language.ts";
import { useTexts } from "./use-texts.ts";

describe("looking up a key", () => {
  const en = createI18n({ language: "en-US" });

  it.each([
    [1, "1 session"],
    [0, "0 sessions"],
    [2, "2 sessions"],
  ])("common.sessionCount with count %i gives %j", (count, text) => {
    expect(en.t("common.sessionCount", { count })).toBe(text);
  });

  it("gives the key path for a key no catalog has", () => {
    expect(en.t("common.noSuchKey")).toBe("common.noSuchKey");
  });

  it("picks the _one and _other forms in nb-NO", () => {
    const nb = createI18n({ language: "nb-NO" });
    expect(nb.t("upload.inProgressCount", { count: 1 })).toBe("Opplasting pågår (1)");
    expect(nb.t("upload.inProgressCount", { count: 3 })).toBe("Opplastinger pågår (3)");
  });

  // CLDR's "many" (a million and up in French and Spanish) has no key; it must read as plural.
  it.each([
    ["fr-FR", "common.sessionCount", 1_000_000, "1000000 sessions"],
    ["fr-FR", "common.sessionCount", 0, "0 session"],
    ["es-ES", "folder.removing", 1_000_000, "Quitando 1000000 sesiones..."],
    ["es-ES", "upload.inProgressCount", 2_000_000, "Subidas en curso (2000000)"],
  ])("%s %s with count %i gives %j", (language, key, count, text) => {
    expect(createI18n({ language }).t(key, { count })).toBe(text);
  });

  it("fills placeholders as given, leaves unnamed ones and empties undefined ones", () => {
    expect(en.t("country.flagAlt")).toBe("{{country}} flag");
    expect(en.t("country.flagAlt", { country: undefined })).toBe(" flag");
    expect(en.t("country.flagAlt", { country: "<b>Canada</b>" })).toBe("<b>Canada</b> flag");
    expect(en.t("country.flagAlt", { country: "$t(nav.brandName) {{country}}" })).toBe("$t(nav.brandName) {{country}} flag");
  });

  it("falls back to en-US texts for a language outside the eight, keeping its lang", () => {
    const root = { lang: "" };
    const de = createI18n({ language: "de-DE", root });
    expect(de.t("nav.home")).toBe("Home");
    expect(root.lang).toBe("de");
  });
});

describe("choosing the language when a window loads", () => {
  const stored = (text: string | null) => () => ({ getItem: (key: string) => (key === "vt-ui" ? text : null) });

  it.each([
    ["nothing stored", null, "en-US"],
    ["a stored language", '{"state":{"displayLanguage":"fr-CA"},"version":1}', "fr-CA"],
    ["an empty language", '{"state":{"displayLanguage":""},"version":1}', "en-US"],
    ["a language that is not text", '{"state":{"displayLanguage":{"tag":"fr-CA"}},"version":1}', "en-US"],
    ["JSON null", "null", "en-US"],
  ])("%s gives %s without a warning", (_, text, language) => {
    const log = { warn: vi.fn() };
    expect(readStoredLanguage(stored(text), log)).toBe(language);
    expect(log.warn).not.toHaveBeenCalled();
  });

  it.each([
    ["text that is not JSON", stored("{oops")],
    [
      "blocked storage",
      () => {
        throw new DOMException("denied", "SecurityError");
      },
    ],
  ])("%s gives en-US and one warning", (_, storage) => {
    const log = { warn: vi.fn() };
    expect(readStoredLanguage(storage, log)).toBe("en-US");
    expect(log.warn).toHaveBeenCalledTimes(1);
    expect(log.warn).toHaveBeenCalledWith("Failed to read stored language from localStorage", expect.anything());
  });

  it.each([
    [null, "en", "Email address"],
    ['{"state":{"displayLanguage":"fr-CA"},"version":1}', "fr", "Adresse courriel"],
  ])("stored %s starts with lang %j and its texts", (text, lang, emailLabel) => {
    const root = { lang: "" };
    const instance = createI18n({ language: readStoredLanguage(stored(text), { warn: vi.fn() }), root });
    expect(root.lang).toBe(lang);
    expect(instance.t("auth.emailAddress")).toBe(emailLabel);
  });
});

describe("changing the language", () => {
  afterEach(() => setDisplayLanguage("en-US"));

  it("re-renders translated components at once and updates lang", () => {
    const root = { lang: "" };
    const instance = createI18n({ language: "en-US", root, react: true });
    const Label = () => createElement("span", null, useTranslation().t("nav.signOut"));
    const view = render(createElement(I18nextProvider, { i18n: instance }, createElement(Label)));
    expect(view.container.textContent).toBe("Sign out");
    act(() => void instance.changeLanguage("nb-NO"));
    expect(view.container.textContent).toBe("Logg ut");
    expect(root.lang).toBe("nb");
  });

  it("re-renders the window's light-weight text users, whose t changes with the language only", () => {
    const seen = new Set<unknown>();
    const Label = ({ tick }: { tick: number }) => {
      const t = useTexts();
      seen.add(t);
      return createElement("span", null, `${t("nav.signOut")} ${tick}`);
    };
    const view = render(createElement(Label, { tick: 1 }));
    view.rerender(createElement(Label, { tick: 2 }));
    expect(seen.size).toBe(1);
    act(() => setDisplayLanguage("nb-NO"));
    expect(view.container.textContent).toBe("Logg ut 2");
    expect(seen.size).toBe(2);
  });

  it("switches the window's own instance, its t and the document's lang", () => {
    expect(appI18n.language).toBe("en-US");
    expect(document.documentElement.lang).toBe("en");
    setDisplayLanguage("nb-NO");
    expect(appT("nav.home")).toBe("Hjem");
    expect(document.documentElement.lang).toBe("nb");
  });
});
