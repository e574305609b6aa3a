// Browser tests of the stores, requests and bridges run against a small page that loads them
// (harness/), built once per worker with the same API origin placeholder as the app's e2e build.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import react from "@vitejs/plugin-react";
import type { Page } from "@playwright/test";
import { build } from "vite";
import { test as base } from "../support/fixtures.ts";
import { API_URL_PLACEHOLDER, E2E_BUILD_ROOT } from "../support/paths.ts";

const HARNESS_ROOT = new URL("./harness/", import.meta.url).pathname;

async function buildHarness(): Promise<string> {
  mkdirSync(E2E_BUILD_ROOT, { recursive: true });
  const outDir = mkdtempSync(join(E2E_BUILD_ROOT, "stores-harness-"));
  await build({
    configFile: false,
    root: HARNESS_ROOT,
    mode: "e2e",
    logLevel: "warn",
    plugins: [react()],
    define: { "import.meta.env.VITE_API_BASE_URL": JSON.stringify(API_URL_PLACEHOLDER) },
    build: { outDir, emptyOutDir: true, sourcemap: false },
  });
  return outDir;
}

/** Waits until the harness page of `page` has loaded its modules. */
export const harnessReady = (page: Page) => page.waitForFunction(() => document.documentElement.dataset.harness === "ready");

export const test = base.extend<{ openHarness: () => Promise<void> }, { storesHarnessDir: string }>({
  storesHarnessDir: [
    async ({}, use) => {
      const dir = await buildHarness();
      await use(dir);
      rmSync(dir, { recursive: true, force: true });
    },
    { scope: "worker", timeout: 120_000 },
  ],
  appBuildDir: async ({ storesHarnessDir }, use) => use(storesHarnessDir),
  openHarness: async ({ page, openApp }, use) => {
    await use(async () => {
      await openApp("/");
      await harnessReady(page);
    });
  },
});

declare global {
  interface Window {
    /** The modules the harness page hands to the tests (typed loosely on purpose). */
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    __vtStores: any;
  }
}

export { expect } from "../support/fixtures.ts";
