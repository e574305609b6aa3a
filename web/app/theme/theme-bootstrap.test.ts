// The inline script of index.html that applies the stored theme before the interface loads.
import { afterEach, describe, expect, it, vi } from "vitest";
import indexHtml from "../../index.html?raw";

const inlineScripts = [...indexHtml.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);

function runBootstrap(stored: string | null, prefersDark: boolean, startDark = false): boolean {
  const root = document.documentElement;
  root.classList.toggle("dark", startDark);
  if (stored === null) localStorage.removeItem("vt-theme");
  else localStorage.setItem("vt-theme", stored);
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: query === "(prefers-color-scheme: dark)" && prefersDark }));
  new Function(inlineScripts[0])();
  return root.classList.contains("dark");
}

describe("theme bootstrap", () => {
  afterEach(() => {
    localStorage.clear();
    document.documentElement.classList.remove("dark");
  });

  it("is the one classic inline script, placed before any module script", () => {
    expect(inlineScripts).toHaveLength(1);
    expect(indexHtml.indexOf("<script>")).toBeLessThan(indexHtml.indexOf('<script type="module"'));
  });

  it.each([
    [null, true, false, true],
    [null, false, false, false],
    ["dark", false, false, true],
    ["light", true, true, false],
    ["system", true, false, true],
    ["system", false, false, false],
    ["sepia", true, false, true],
    ["sepia", false, true, true],
  ] as const)("stored %s, system dark %s, dark before %s: dark %s", (stored, prefersDark, startDark, dark) => {
    expect(runBootstrap(stored, prefersDark, startDark)).toBe(dark);
  });

  it("starts light when storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.stubGlobal("matchMedia", () => ({ matches: false }));
    new Function(inlineScripts[0])();
    expect(document.documentElement.classList.contains("dark")).toBe(false);
  });
});
