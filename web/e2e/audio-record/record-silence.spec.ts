// The audio recording page's silence check on a microphone that hears nothing, on a clock moved by
// hand: the warning once the quiet has lasted 15 s.
import { mediaFile } from "../../../testing/media/index.ts";
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { expect } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";
import { startRecording } from "./support.ts";

test.use({
  launchOptions: [
    async ({}, use) => {
      const silence = await mediaFile("silence.wav");
      await use({ ...FAKE_MEDIA_LAUNCH, args: [...FAKE_MEDIA_LAUNCH.args, `--use-file-for-fake-audio-capture=${silence}`] });
    },
    { scope: "worker" },
  ],
});

test("15 s without sound warn that no audio is heard", async ({ page, openApp, fakeService }) => {
  const toolbar = await startRecording(page, openApp, fakeService, { pausedClock: true });
  // The first check, at 1 s, starts the quiet stretch; the sixteenth finds it 15 s long.
  await page.clock.runFor(16_000);
  await expect(toolbar.getByRole("timer")).toHaveText("0:16");
  // Toasts appear on the page's timers: from here its time flows again.
  await page.clock.resume();
  await expect(page.getByText("No audio detected for 15 seconds - check your microphone is working")).toBeVisible();
});
