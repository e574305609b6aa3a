// @vitest-environment node
// The compiled stylesheet declares every colour token the code names, whatever classes the
// pages happen to use.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { compile } from "tailwindcss";
import { describe, expect, it } from "vitest";
import { themeTokens } from "../ui/theme-tokens";

const appDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const tailwindDir = resolve(appDir, "../node_modules/tailwindcss");

async function compiledStylesheet(): Promise<string> {
  const entry = join(appDir, "ui/kit.css");
  const compiler = await compile(readFileSync(entry, "utf8"), {
    base: dirname(entry),
    loadStylesheet: async (id, base) => {
      const path = id === "tailwindcss" ? join(tailwindDir, "index.css") : resolve(base, id);
      return { path, base: dirname(path), content: readFileSync(path, "utf8") };
    },
  });
  return compiler.build([]); // no utility classes: only what is always emitted
}

function namedTokens(value: unknown): string[] {
  if (typeof value === "string") return [...value.matchAll(/var\((--color-[\w-]+)\)/g)].map((m) => m[1]);
  return Object.values(value as Record<string, unknown>).flatMap(namedTokens);
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === "fixture" ? [] : sourceFiles(path);
    return /\.(tsx?|css)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

describe("theme tokens", () => {
  it("are all declared by the compiled stylesheet", async () => {
    const css = await compiledStylesheet();
    const declared = new Set([...css.matchAll(/(--color-[\w-]+)\s*:/g)].map((m) => m[1]));
    const fromCode = new Map<string, string>();
    for (const token of namedTokens(themeTokens)) fromCode.set(token, "ui/theme-tokens.ts");
    for (const file of sourceFiles(appDir)) {
      for (const token of namedTokens(readFileSync(file, "utf8"))) fromCode.set(token, relative(appDir, file));
    }
    expect(fromCode.size).toBeGreaterThan(50);
    const missing = [...fromCode].filter(([token]) => !declared.has(token)).map(([token, file]) => `${token} (${file})`);
    expect(missing).toEqual([]);
  });
});
