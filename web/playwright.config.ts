import { defineConfig } from "@playwright/test";
import { EXPECT_MS, FIRST_PAINT_MS, TEST_MS } from "./e2e/support/timeouts.ts";
import { CHROMIUM_LAUNCH } from "./e2e/support/chromium-launch.ts";
import { browserWorkers } from "./e2e/support/workers.ts";

// The browser suite: Debian's Chromium (never a downloaded browser), headless, one browser per
// worker with a new temporary profile, a new context per test. See e2e/support/fixtures.ts.
export default defineConfig({
  testDir: "./e2e",
  testMatch: "**/*.spec.ts",
  globalSetup: "./e2e/support/global-setup.ts",
  outputDir: "./test-results",
  fullyParallel: true,
  forbidOnly: !!process.env.CI,
  retries: 0,
  workers: browserWorkers(),
  reporter: [["list"]],
  timeout: TEST_MS,
  expect: { timeout: EXPECT_MS },
  use: {
    browserName: "chromium",
    headless: true,
    launchOptions: CHROMIUM_LAUNCH,
    navigationTimeout: FIRST_PAINT_MS,
    serviceWorkers: "block",
    // Recording a trace for every test (to keep the failing ones) costs about as much processor
    // time as the tests themselves; a failure keeps its final screenshot, and `--trace on`
    // records traces when one is needed.
    trace: "off",
    screenshot: "only-on-failure",
  },
});
