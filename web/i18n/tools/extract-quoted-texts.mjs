#!/usr/bin/env node
// Collects the en-US texts that the design documents quote next to catalog
// keys, so the reviewed fixture (quoted-texts.json) can be rebuilt and
// re-checked whenever those documents change.
//
// Usage: node tools/extract-quoted-texts.mjs <docs-folder> [--compare quoted-texts.json]
//
// Without --compare it prints { key: [{ text, at }] } for every key that has a
// text beside it. With --compare it prints what differs from the fixture:
// candidates the fixture lacks or disagrees with, and keys mentioned in the
// documents with no text beside them (those need a human look). Pairings that
// a review found wrong (a CSS class, an autocomplete hint, a neighbour's text)
// are listed in rejected-ties.json and skipped.
import { readFileSync, readdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const manifest = JSON.parse(readFileSync(join(here, "..", "key-manifest.json"), "utf8"));
const rejected = JSON.parse(readFileSync(join(here, "rejected-ties.json"), "utf8"));
const groups = new Set(Object.keys(manifest.groups));
const known = new Set(
  Object.entries(manifest.groups).flatMap(([g, keys]) => keys.map((k) => `${g}.${k}`)),
);

const KEY = "`([A-Za-z]+(?:\\.[A-Za-z0-9_-]+)+)`";
const KEYS = `${KEY}(?:\\s*/\\s*${KEY})*`;
const TEXT = '"([^"]*)"';
const TEXTS = `${TEXT}(?:\\s*(?:/|or)\\s*${TEXT})*`;
// key(s) then text(s): `k` "t", `k` ("t"), `k`, "t", `k`: "t"; in a table
// only a cell that holds nothing but the text(s): | `k` | "t" |
const forward = new RegExp(
  `(?<keys>${KEYS})(?:\\s*[(,:]?\\s*(?<texts>${TEXTS})|\\s*\\|\\s*(?<cell>${TEXTS})(?=\\s*\\|))`,
  "g",
);
// text(s) then key(s) in brackets: "t" (`k`); or a text and its key as two
// items of a list, "t", `k`, when neither belongs to a neighbour
const backward = new RegExp(
  `(?<texts>${TEXTS})\\s*\\(\\s*(?<keys>${KEYS})|(?<!\`\\s*[(,:|]?\\s*)(?<text>${TEXT}),\\s*(?<key>${KEY})(?!\\s*[(,:]?\\s*")`,
  "g",
);

const all = (s, re) => [...s.matchAll(re)].map((m) => m[1]);
const keysIn = (s) => all(s, new RegExp(KEY, "g"));
const textsIn = (s) => all(s, new RegExp(TEXT, "g"));

// Plural lookups are written with the base name; the catalog holds the forms.
const pluralForms = (key) =>
  [known.has(key) ? key : `${key}_one`, `${key}_other`].filter((k) => known.has(k));

// Some tables name keys relative to a group ("title keys below the group
// onboarding"); an unknown key that fits exactly one group is taken as such.
function resolve(key) {
  if (known.has(key)) return [key];
  const forms = pluralForms(key);
  if (forms.length) return forms;
  const scoped = [...groups].map((g) => `${g}.${key}`).filter((k) => known.has(k));
  return scoped.length === 1 ? scoped : [];
}

// Pairs keys with texts; returns nothing when the pairing is ambiguous.
function tie(keys, texts, textFollowsKey) {
  if (keys.length === texts.length) return keys.map((k, i) => [k, texts[i]]);
  if (keys.length === 1 && texts.length === 2 && pluralForms(keys[0]).length === 2) {
    const [one, other] = pluralForms(keys[0]);
    return [[one, texts[0]], [other, texts[1]]];
  }
  // "`a` / `b` ("t")": the text belongs to the key written next to it.
  if (textFollowsKey && texts.length === 1) return [[keys.at(-1), texts[0]]];
  return [];
}

function scan(folder) {
  const candidates = new Map();
  const mentioned = new Map();
  const add = (key, text, at) => {
    for (const k of resolve(key)) {
      if (rejected[k]?.includes(text)) continue;
      const list = candidates.get(k) ?? [];
      if (!list.some((c) => c.text === text)) list.push({ text, at });
      candidates.set(k, list);
    }
  };
  for (const file of readdirSync(folder).filter((f) => f.endsWith(".md")).sort()) {
    readFileSync(join(folder, file), "utf8")
      .split("\n")
      .forEach((line, i) => {
        const at = `${file}:${i + 1}`;
        for (const m of line.matchAll(forward)) {
          const texts = textsIn(m.groups.texts ?? m.groups.cell);
          for (const [k, t] of tie(keysIn(m.groups.keys), texts, true)) add(k, t, at);
        }
        for (const m of line.matchAll(backward)) {
          const keys = keysIn(m.groups.keys ?? m.groups.key);
          for (const [k, t] of tie(keys, textsIn(m.groups.texts ?? m.groups.text), false)) add(k, t, at);
        }
        for (const k of keysIn(line)) {
          if (!groups.has(k.split(".")[0])) continue;
          if (!mentioned.has(k)) mentioned.set(k, at);
        }
      });
  }
  return { candidates, mentioned };
}

const [folder, flag, fixturePath] = process.argv.slice(2);
if (!folder) {
  console.error("usage: extract-quoted-texts.mjs <docs-folder> [--compare fixture.json]");
  process.exit(2);
}
const { candidates, mentioned } = scan(folder);
if (flag !== "--compare") {
  process.stdout.write(JSON.stringify(Object.fromEntries(candidates), null, 2) + "\n");
} else {
  // An entry whose platform words are replaced keeps the documents' text as `original`.
  const fixture = Object.fromEntries(
    Object.entries(JSON.parse(readFileSync(fixturePath, "utf8"))).map(([k, v]) => [k, typeof v === "string" ? v : v.original]),
  );
  const report = { missing: {}, disagrees: {}, untied: {}, unknownKeys: {} };
  for (const [k, list] of candidates) {
    if (!(k in fixture)) report.missing[k] = list;
    else if (!list.some((c) => c.text === fixture[k])) report.disagrees[k] = { fixture: fixture[k], list };
  }
  for (const [k, at] of mentioned) {
    const forms = resolve(k);
    if (forms.length === 0) report.unknownKeys[k] = at;
    else if (!forms.some((f) => candidates.has(f) || f in fixture)) report.untied[k] = at;
  }
  process.stdout.write(JSON.stringify(report, null, 2) + "\n");
}
