// Browser tests of single modules run against a small page that loads them (a harness folder
// with its own index.html), built once per worker with the same API origin placeholder as the
// app's e2e build, and served in place of the app.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import react from "@vitejs/plugin-react";
import type { Page } from "@playwright/test";
import { build } from "vite";
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { test as base } from "./fixtures.ts";
import { API_URL_PLACEHOLDER, E2E_BUILD_ROOT } from "./paths.ts";

async function buildHarness(root: string, prefix: string, settings: Record<string, string>): Promise<string> {
  mkdirSync(E2E_BUILD_ROOT, { recursive: true });
  const outDir = mkdtempSync(join(E2E_BUILD_ROOT, prefix));
  const define: Record<string, string> = { "import.meta.env.VITE_API_BASE_URL": JSON.stringify(API_URL_PLACEHOLDER) };
  for (const [key, value] of Object.entries(settings)) define[`import.meta.env.${key}`] = JSON.stringify(value);
  await build({
    configFile: false,
    root,
    mode: "e2e",
    logLevel: "warn",
    plugins: [react()],
    define,
    build: { outDir, emptyOutDir: true, sourcemap: false },
  });
  return outDir;
}

/** Waits until the harness page of `page` has loaded its modules. */
export const harnessReady = (page: Page) => page.waitForFunction(() => document.documentElement.dataset.harness === "ready");

/**
 * The test of one harness: `root` is its folder, `prefix` names its build folders, `settings`
 * are build settings besides the API base URL.
 */
export function harnessTest(root: string, prefix: string, settings: Record<string, string> = {}) {
  return base.extend<{ openHarness: () => Promise<void> }, { harnessBuildDir: string }>({
    harnessBuildDir: [
      async ({}, use) => {
        const dir = await buildHarness(root, prefix, settings);
        await use(dir);
        rmSync(dir, { recursive: true, force: true });
      },
      { scope: "worker", timeout: 120_000 },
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
