#!/usr/bin/env node
// Writes the regional catalogs (en-GB, en-CA, fr-CA, es-US) as complete files: each is its base
// catalog with the reviewed texts of overrides/<tag>.json laid over it. The app bundles the
// complete files, so no merging happens at run time and every catalog holds every key.
//
// Usage: node tools/materialise-catalogs.mjs [--check]
//   --check  write nothing; exit 1 when a committed file differs from what would be written.
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const readJson = (path) => JSON.parse(readFileSync(path, "utf8"));
const placeholders = (text) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort().join(",");

function flatten(tree, prefix = "", out = new Map()) {
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix + name;
    if (typeof value === "string") out.set(key, value);
    else flatten(value, `${key}.`, out);
  }
  return out;
}

function nest(flat) {
  const tree = {};
  for (const [key, text] of flat) {
    const names = key.split(".");
    const leaf = names.pop();
    let node = tree;
    for (const name of names) node = node[name] ??= {};
    node[leaf] = text;
  }
  return tree;
}

// An override must name an existing key, really change its text and keep its placeholders;
// anything else is a slip in the reviewed list and stops the run.
function materialise(tag) {
  const { base, overrides } = readJson(join(root, "overrides", `${tag}.json`));
  const texts = flatten(readJson(join(root, "locales", `${base}.json`)));
  const problems = [];
  for (const [key, text] of Object.entries(overrides)) {
    const was = texts.get(key);
    if (was === undefined) problems.push(`${tag}: ${key} is not a key of ${base}`);
    else if (was === text) problems.push(`${tag}: ${key} repeats the ${base} text`);
    else if (placeholders(was) !== placeholders(text)) problems.push(`${tag}: ${key} changes placeholders`);
    else texts.set(key, text);
  }
  if (problems.length > 0) throw new Error(problems.join("\n"));
  return `${JSON.stringify(nest(texts), null, 2)}\n`;
}

const check = process.argv.includes("--check");
const tags = readdirSync(join(root, "overrides"))
  .filter((name) => name.endsWith(".json"))
  .map((name) => name.slice(0, -".json".length))
  .sort();
let stale = 0;
for (const tag of tags) {
  const path = join(root, "locales", `${tag}.json`);
  const text = materialise(tag);
  if (!check) writeFileSync(path, text);
  else if (readFileSync(path, "utf8") !== text) {
    console.error(`${path} is out of date; run tools/materialise-catalogs.mjs`);
    stale += 1;
  }
}
process.exitCode = stale > 0 ? 1 : 0;
