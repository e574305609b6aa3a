// Browser tests of single modules run against a small page that loads them (a harness folder
// with its own index.html), built once per run with the same API origin placeholder as the
// app's e2e build, and served in place of the app.
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { Page } from "@playwright/test";
import { build } from "vite";
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { test as base } from "./fixtures.ts";
import { API_URL_PLACEHOLDER, HARNESS_BUILD_ROOT } from "./paths.ts";
import { FIRST_PAINT_MS, TEST_MS } from "./timeouts.ts";

async function buildHarness(root: string, outDir: string, settings: Record<string, string>): Promise<void> {
  const define: Record<string, string> = { "import.meta.env.VITE_API_BASE_URL": JSON.stringify(API_URL_PLACEHOLDER) };
  for (const [key, value] of Object.entries(settings)) define[`import.meta.env.${key}`] = JSON.stringify(value);
  await build({
    configFile: false,
    root,
    mode: "e2e",
    logLevel: "warn",
    // The kit's stylesheet is Tailwind's entry, as in the app build.
    plugins: [react(), tailwindcss()],
    define,
    build: { outDir, emptyOutDir: true, sourcemap: false },
  });
}

const isAlive = (pid: number) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/**
 * The harness's build folder of this run: the first worker to ask builds it (holding a lock
 * folder that names its process), the others wait until it is there. The global set-up empties
 * HARNESS_BUILD_ROOT, so every run builds afresh.
 */
async function harnessBuild(root: string, prefix: string, settings: Record<string, string>): Promise<string> {
  const key = createHash("sha256").update(JSON.stringify([root, settings])).digest("hex").slice(0, 12);
  const outDir = join(HARNESS_BUILD_ROOT, `${prefix}${key}`);
  const lock = `${outDir}.lock`;
  mkdirSync(HARNESS_BUILD_ROOT, { recursive: true });
  for (;;) {
    if (existsSync(outDir)) return outDir;
    try {
      mkdirSync(lock);
    } catch {
      // Another worker builds it; a lock left by a worker that ended is taken over.
      let owner = 0;
      try {
        owner = Number(readFileSync(join(lock, "pid"), "utf8"));
      } catch {
        owner = 0; // not written yet, or the build has just ended
      }
      if (owner > 0 && !isAlive(owner)) rmSync(lock, { recursive: true, force: true });
      await new Promise((resolve) => setTimeout(resolve, 200)); // polls for the other worker's build
      continue;
    }
    try {
      writeFileSync(join(lock, "pid"), String(process.pid));
      const building = `${outDir}.${process.pid}`;
      await buildHarness(root, building, settings);
      renameSync(building, outDir);
      return outDir;
    } finally {
      rmSync(lock, { recursive: true, force: true });
    }
  }
}

/** Waits until the harness page of `page` has loaded its modules. */
export const harnessReady = (page: Page) =>
  page.waitForFunction(() => document.documentElement.dataset.harness === "ready", undefined, { timeout: FIRST_PAINT_MS });

/**
 * The test of one harness: `root` is its folder, `prefix` names its build folders, `settings`
 * are build settings besides the API base URL.
 */
export function harnessTest(root: string, prefix: string, settings: Record<string, string> = {}) {
  return base.extend<{ openHarness: () => Promise<void> }, { harnessBuildDir: string }>({
    harnessBuildDir: [
      async ({}, use) => use(await harnessBuild(root, prefix, settings)),
      { scope: "worker", timeout: 2 * TEST_MS },
    ],
    appBuildDir: async ({ harnessBuildDir }, use) => use(harnessBuildDir),
    openHarness: async ({ page, openApp }, use) => {
      await use(async () => {
        await openApp("/");
        await harnessReady(page);
      });
    },
  });
}

/** Stores a live token pair for the student in the page's localStorage ("remember me"). */
export async function storeSignIn(page: Page, service: FakeService, overrides: Record<string, string> = {}) {
  const tokens = service.state.issueTokens(SEED_USERS.student.id);
  const user = service.state.findUser(SEED_USERS.student.id);
  await page.evaluate(
    ([values, userText]) => {
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
      localStorage.setItem("user", userText);
    },
    [{ ...tokens, ...overrides }, JSON.stringify(user)] as const,
  );
  return tokens;
}

export { expect } from "./fixtures.ts";
