import { describe, expect, it } from "vitest";
import { CATALOGS, flattenCatalog } from "./catalogs.ts";
import manifest from "./key-manifest.json";
import { DISPLAY_LANGUAGES, type DisplayLanguageTag } from "./languages.ts";
import quotedTexts from "./quoted-texts.json";

interface OverrideFile {
  base: DisplayLanguageTag;
  overrides: Record<string, string>;
}

const overrideFiles = import.meta.glob<OverrideFile>("./overrides/*.json", { eager: true, import: "default" });
const tags = DISPLAY_LANGUAGES.map((language) => language.tag);
const texts = Object.fromEntries(tags.map((tag) => [tag, flattenCatalog(CATALOGS[tag])])) as Record<
  DisplayLanguageTag,
  Map<string, string>
>;
const english = texts["en-US"];
const manifestKeys = Object.entries(manifest.groups).flatMap(([group, keys]) => keys.map((key) => `${group}.${key}`));
const placeholdersOf = (text: string) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort();

describe("catalog shape", () => {
  it("the manifest lists 1,576 keys in 32 groups", () => {
    expect(Object.keys(manifest.groups)).toHaveLength(32);
    expect(manifestKeys).toHaveLength(1576);
  });

  it.each(tags)("%s holds exactly the manifest's groups and keys, in catalog order", (tag) => {
    expect(Object.keys(CATALOGS[tag])).toEqual(Object.keys(manifest.groups));
    for (const [group, keys] of Object.entries(manifest.groups)) {
      const inGroup = [...texts[tag].keys()].filter((key) => key.startsWith(`${group}.`));
      expect(inGroup, group).toEqual(keys.map((key) => `${group}.${key}`));
    }
  });

  it.each(tags)("%s has a non-empty one-line text with the en-US placeholders for every key", (tag) => {
    const faults = [...texts[tag]].filter(
      ([key, text]) =>
        text.trim() === "" || /[\r\n]/.test(text) || placeholdersOf(text).join() !== placeholdersOf(english.get(key)!).join(),
    );
    expect(faults).toEqual([]);
  });

  it("uses only the documented placeholder names", () => {
    const names = new Set([...english.values()].flatMap(placeholdersOf));
    expect([...names].sort()).toEqual(
      ("action added amount colour column count country current date detail duration ext formats id label language " +
        "loaded max message name num number page percent query rate removed size stage state term time title total " +
        "type value version width").split(" "),
    );
  });

  it("has the listed plural pairs and no other plural forms", () => {
    const keys = new Set(manifestKeys);
    for (const base of manifest.plurals.baseAndOther) {
      expect([keys.has(base), keys.has(`${base}_other`), keys.has(`${base}_one`)], base).toEqual([true, true, false]);
    }
    for (const base of manifest.plurals.oneAndOther) {
      expect([keys.has(base), keys.has(`${base}_one`), keys.has(`${base}_other`)], base).toEqual([false, true, true]);
    }
    const pluralForms = [
      ...manifest.plurals.baseAndOther.map((base) => `${base}_other`),
      ...manifest.plurals.oneAndOther.flatMap((base) => [`${base}_one`, `${base}_other`]),
    ];
    const suffixed = manifestKeys.filter((key) => /_(zero|one|two|few|many|other)$/.test(key));
    expect(suffixed.sort()).toEqual(pluralForms.sort());
  });
});

// Texts that state a macOS fact are shown with the platform words replaced, and nothing else.
const PLATFORM_WORDS_EN: [string, string][] = [
  ["Your Mac", "Your computer"],
  ["macOS reports", "The system reports"],
  ["macOS stopped", "The system stopped"],
  ["System Settings", "Settings"],
];
const PLATFORM_WORDS_FR: [string, string][] = [
  ["Votre Mac", "Votre ordinateur"],
  ["macOS indique", "Le système indique"],
  ["macOS a arrêté", "Le système a arrêté"],
  ["Réglages Système", "Réglages"],
];
const PLATFORM_WORDS: Record<DisplayLanguageTag, [string, string][]> = {
  "en-US": PLATFORM_WORDS_EN,
  "en-GB": PLATFORM_WORDS_EN,
  "en-CA": PLATFORM_WORDS_EN,
  "fr-FR": PLATFORM_WORDS_FR,
  "fr-CA": PLATFORM_WORDS_FR,
  "es-ES": [
    ["Tu Mac", "Tu ordenador"],
    ["macOS indica", "El sistema indica"],
    ["macOS ha detenido", "El sistema ha detenido"],
    ["Ajustes del Sistema", "Ajustes"],
  ],
  "es-US": [
    ["Tu Mac", "Tu computadora"],
    ["macOS indica", "El sistema indica"],
    ["macOS detuvo", "El sistema detuvo"],
    ["Configuración del Sistema", "Configuración"],
  ],
  "nb-NO": [
    ["Macen din", "Datamaskinen din"],
    ["macOS melder", "Systemet melder"],
    ["macOS stoppet", "Systemet stoppet"],
    ["Systeminnstillinger", "Innstillinger"],
  ],
};
const withPlatformWords = (text: string, pairs: [string, string][]) => pairs.reduce((out, [from, to]) => out.replaceAll(from, to), text);
type QuotedText = string | { original: string; linux: string };

describe("catalog texts", () => {
  it("en-US uses every quoted text verbatim, or with its platform words replaced as listed", () => {
    const mismatches = Object.entries(quotedTexts as Record<string, QuotedText>).filter(([key, quoted]) => {
      if (typeof quoted === "string") return english.get(key) !== quoted;
      const replaced = withPlatformWords(quoted.original, PLATFORM_WORDS_EN);
      return replaced === quoted.original || replaced !== quoted.linux || english.get(key) !== quoted.linux;
    });
    expect(mismatches).toEqual([]);
  });

  it.each(tags)("%s states no macOS fact", (tag) => {
    const platformWord = new RegExp([/\bmacOS\b/, /\bMac(en)?\b/, ...PLATFORM_WORDS[tag].map(([from]) => from)].map((word) => (typeof word === "string" ? word : word.source)).join("|"));
    expect([...texts[tag]].filter(([, text]) => platformWord.test(text)).map(([key]) => key)).toEqual([]);
  });

  it("replaces the platform words of the same texts in every locale", () => {
    const replacedKeys = Object.entries(quotedTexts as Record<string, QuotedText>).filter(([, quoted]) => typeof quoted !== "string").map(([key]) => key);
    for (const tag of tags) {
      const replacements = PLATFORM_WORDS[tag].map(([, to]) => to);
      const lacking = replacedKeys.filter((key) => !replacements.some((to) => texts[tag].get(key)!.includes(to)));
      expect(lacking, tag).toEqual([]);
    }
  });

  // Texts a translation may share with en-US: names, symbols, and words spelt alike in both.
  const sameAsEnglish: Partial<Record<DisplayLanguageTag, string[]>> = {
    "fr-FR": [
      "routeTitle.session", "common.session", "common.sessions", "common.sessionCount", "common.sessionCount_other",
      "common.ok", "common.actions", "noteTaker.columnSession", "nav.session", "nav.brandName", "download.title",
      "dashboard.sessions", "dashboard.actions", "dashboard.sections", "recording.pause", "session.mediaTypeAudio",
      "session.mediaTypePdf", "session.quizGenerator", "session.pause", "session.volume", "session.document",
      "session.compact", "session.ttsAccentFilter", "session.ttsAccentGlobal", "session.captionPosition",
      "proNotes.standard", "proNotes.express", "editor.urlPlaceholder", "editor.normal", "editor.mathLatexPlaceholder",
      "editor.zoom", "editor.buttonState", "editor.altText.imageList", "editor.altText.altBadge",
      "settings.companyAddress", "recovery.session", "recovery.actions", "podium.title", "podium.cameraList.label",
      "podium.banner.unnamedPodium", "captioner.pause", "captioner.review.volume", "captioner.chat.defaultTitle",
      "colour.orange", "country.ca",
    ],
    "es-ES": [
      "nav.brandName", "download.title", "session.mediaTypeAudio", "session.mediaTypePdf", "proNotes.subtotal",
      "editor.urlPlaceholder", "editor.normal", "editor.mathLatexPlaceholder", "editor.zoom", "editor.buttonState",
      "editor.altText.altBadge", "settings.companyAddress", "podium.title", "podium.cameraList.label",
      "podium.banner.unnamedPodium", "captioner.fontSizeNormal", "captioner.chat.defaultTitle", "colour.coral",
    ],
    "nb-NO": [
      "common.ok", "noteTaker.columnStatus", "nav.brandName", "download.title", "dashboard.sharedWithCount",
      "dashboard.status", "folder.share.bulkInviteResultStatus", "recording.pause", "recording.start",
      "session.mediaTypeVideo", "session.mediaTypePdf", "session.quizGenerator", "session.video", "session.send",
      "session.pause", "proNotes.standard", "editor.urlPlaceholder", "editor.normal", "editor.mathLatexPlaceholder",
      "editor.zoom", "editor.buttonState", "editor.altText.altBadge", "settings.companyAddress", "settings.system",
      "podium.title", "podium.cameraList.columns.status", "podium.banner.unnamedPodium", "captioner.fontSizeNormal",
      "captioner.pause", "captioner.chat.defaultTitle", "country.ca",
    ],
  };

  it.each(Object.entries(sameAsEnglish))("%s leaves no other text in English", (tag, allowed) => {
    const untranslated = [...texts[tag as DisplayLanguageTag]].filter(([key, text]) => text === english.get(key));
    expect(untranslated.map(([key]) => key)).toEqual(allowed);
  });

  it("the British and Canadian catalogs keep no American spellings", () => {
    const american = /color|organiz|minimiz|maximiz|customiz|personaliz|finaliz|visualiz|recogniz|\bgray\b|\bcenter\b/i;
    for (const tag of ["en-GB", "en-CA"] as const) {
      expect([...texts[tag]].filter(([, text]) => american.test(text)), tag).toEqual([]);
    }
  });
});

describe("regional catalogs", () => {
  it.each(Object.entries(overrideFiles))("%s is its base catalog with the reviewed overrides", (path, file) => {
    const tag = path.replace(/^.*\/(.+)\.json$/, "$1") as DisplayLanguageTag;
    const base = texts[file.base];
    for (const [key, text] of Object.entries(file.overrides)) {
      expect(base.has(key), key).toBe(true);
      expect(text, key).not.toBe(base.get(key));
    }
    expect([...texts[tag]]).toEqual([...base].map(([key, text]) => [key, file.overrides[key] ?? text]));
  });

  it("every regional catalog has its override list", () => {
    const regional = Object.keys(overrideFiles).map((path) => path.replace(/^.*\/(.+)\.json$/, "$1"));
    expect(regional.sort()).toEqual(["en-CA", "en-GB", "es-US", "fr-CA"]);
  });
});
