// Helpers of the audio recording page's walks: a recording started, on the page's own clock or on
// one that the test moves.
import type { Page } from "@playwright/test";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";

/**
 * Opens "/record" signed in and starts recording by Space; with `pausedClock` the page's time is
 * paused first, so from then on it moves only when the test moves it. Answers the toolbar.
 */
export async function startRecording(page: Page, openApp: (path: string) => Promise<void>, fakeService: FakeService, { pausedClock = false } = {}) {
  await seedStoredSignIn(page, fakeService, "student");
  if (pausedClock) await page.clock.install();
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/record");
  const toolbar = page.getByRole("toolbar", { name: "Recording controls" });
  await expect(toolbar.getByRole("button", { name: "Start recording" })).toBeEnabled({ timeout: FIRST_PAINT_MS });
  // A minute on, before anything records.
  if (pausedClock) await page.clock.pauseAt(await page.evaluate(() => Date.now() + 60_000));
  await page.keyboard.press("Space");
  await expect(toolbar.getByRole("button", { name: "Pause recording" })).toBeEnabled();
  return toolbar;
}
