import { describe, expect, it } from "vitest";
import { createI18n } from "../../i18n/index.ts";
import { keptTexts } from "./row-texts.ts";

type Texts = Parameters<typeof keptTexts>[0];
type Call = (key: string, options?: Record<string, unknown>) => string;

function textsIn(language: string): { t: Call; kept: Call } {
  const i18n = createI18n({ language });
  const t = i18n.t.bind(i18n) as unknown as Texts;
  return { t: t as unknown as Call, kept: keptTexts(t) as unknown as Call };
}

describe("keptTexts", () => {
  it.each([
    ["a plain text", "common.moreOptions", undefined],
    ["a title", "dashboard.selectSession", { title: "Cell Biology" }],
    // Titles are inserted as given: none of these is read as markup of the catalogs.
    ["a title with braces", "dashboard.moreOptions", { title: "{{title}} and {{count}}" }],
    ["a title with a nesting mark", "dashboard.uploadFiles", { title: "$t(common.open) & 'more'" }],
    ["an empty title", "dashboard.selectFolder", { title: "" }],
    ["one of a count", "common.sessionCount", { count: 1 }],
    ["many of a count", "common.sessionCount", { count: 12 }],
    ["two values", "dashboard.page", { page: 2, total: 9 }],
  ])("answers %s as i18next does, the first time and again", (_, key, options) => {
    for (const language of ["en-CA", "fr-FR"]) {
      const { t, kept } = textsIn(language);
      const expected = t(key, options);
      expect(kept(key, options)).toBe(expected);
      expect(kept(key, options)).toBe(expected);
    }
  });

  it("splits a text once and joins each title into it, and keeps one set of answers per language", () => {
    const english = textsIn("en-CA");
    const french = textsIn("fr-FR");
    expect(english.kept("dashboard.selectSession", { title: "A" })).toBe("Select A");
    expect(english.kept("dashboard.selectSession", { title: "B" })).toBe("Select B");
    expect(french.kept("dashboard.selectSession", { title: "A" })).toBe("Sélectionner A");
    expect(keptTexts(english.t as unknown as Texts)).toBe(keptTexts(english.t as unknown as Texts));
  });
});
