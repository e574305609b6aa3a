// The audio recording page's length limit on a clock moved by hand: the five-minute warning, and at
// three hours the recording paused with the save dialog open.
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { expect } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";
import { startRecording } from "./support.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

test("five minutes before three hours a warning; at three hours the recording pauses and the save dialog opens", async ({ page, openApp, fakeService }) => {
  const toolbar = await startRecording(page, openApp, fakeService, { pausedClock: true });
  const timer = toolbar.getByRole("timer");
  await page.clock.fastForward(10_499_000);
  await expect(timer).toHaveText("02:54:59");
  await page.clock.runFor(1_000);
  await expect(timer).toHaveText("02:55:00");
  // Toasts appear on the page's timers: from here its time flows again.
  await page.clock.resume();
  await expect(page.getByText("5 minutes remaining before the 3 hour recording limit.")).toBeVisible();
  await expect(page.getByRole("dialog", { name: "Save recording" })).toHaveCount(0);

  await page.clock.fastForward(300_000);
  await expect(page.getByText("Maximum recording length of 3 hours reached. Please save your recording.")).toBeVisible();
  await expect(page.getByRole("dialog", { name: "Save recording" })).toContainText(/03 hrs 00 mins \d\d secs/);
  // Paused behind the dialog, which hides the rest of the page from assistive technology.
  const hiddenToolbar = page.getByRole("toolbar", { name: "Recording controls", includeHidden: true });
  await expect(hiddenToolbar.getByRole("button", { name: "Resume recording", includeHidden: true })).toHaveAttribute("aria-pressed", "true");
});
