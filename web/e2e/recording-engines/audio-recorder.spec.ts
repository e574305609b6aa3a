// The audio recorder in Chromium on its fake microphone: a real MediaRecorder, its slices, and a
// pause that leaves the recording shorter.
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { expect, openRecordingHarness, test } from "./harness-fixtures.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

test("3 s recorded with a 1 s pause decode to about 2 s, from consecutive slices", async ({ page, openApp }) => {
  await openRecordingHarness(page, openApp, "?audio");
  await expect(page.getByTestId("audio-state")).toHaveAttribute("data-ready", "true");
  const toggle = () => page.evaluate(() => window.__vtRecording.audio!.handleToggleRecording());
  await toggle();
  await expect(page.getByTestId("audio-state")).toHaveText(/^recording/);
  // Real media time: the recorder has no clock to shrink.
  await page.waitForTimeout(1_000);
  await toggle();
  await expect(page.getByTestId("audio-state")).toHaveText(/^paused/);
  await page.waitForTimeout(1_000);
  await toggle();
  await page.waitForTimeout(1_000);
  const finished = await page.evaluate(() => window.__vtRecording.finaliseAudio());
  expect(finished.mimeType).toMatch(/^audio\/webm/);
  expect(finished.decodedSeconds).toBeGreaterThan(1.5);
  expect(finished.decodedSeconds).toBeLessThan(2.8);
  expect(finished.durationMs).toBeGreaterThan(1_500);
  const slices: { index: number; size: number }[] = await page.evaluate(() => window.__vtRecording.slices);
  expect(slices.length).toBeGreaterThan(0);
  expect(slices.map((slice) => slice.index)).toEqual(slices.map((_, index) => index));
  expect(slices.every((slice) => slice.size > 0)).toBe(true);
});
