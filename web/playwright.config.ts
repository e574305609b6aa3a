import { defineConfig } from "@playwright/test";
import { CHROMIUM_PATH } from "./e2e/support/paths.ts";

// The browser suite: Debian's Chromium (never a downloaded browser), headless, a new temporary
// profile per launch, a new context per test. See e2e/support/fixtures.ts.
export default defineConfig({
  testDir: "./e2e",
  testMatch: "**/*.spec.ts",
  globalSetup: "./e2e/support/global-setup.ts",
  outputDir: "./test-results",
  fullyParallel: true,
  forbidOnly: !!process.env.CI,
  retries: 0,
  workers: process.env.CI ? 2 : undefined,
  reporter: [["list"]],
  timeout: 60_000,
  expect: { timeout: 5_000 },
  use: {
    browserName: "chromium",
    headless: true,
    launchOptions: { executablePath: CHROMIUM_PATH },
    serviceWorkers: "block",
    trace: "retain-on-failure",
  },
});
