// The waveform of the playback bar: peaks computed once from the served file and cached, a reopen
// that downloads nothing for it and seeks with the cached peaks, the download's progress text, and
// a track that keeps its place as the time grows past an hour.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { addLongSession, LONG_SESSION_SECONDS, longSessionAudio } from "../../../testing/fake-service/long-session.ts";
import { addMediaSession, expect, openSession, spacedWords, STUDENT } from "./support.ts";

/** Records every text the waveform's progress overlay shows. */
async function recordProgress(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as { __waveformTexts?: string[] }).__waveformTexts = seen;
    new MutationObserver(() => {
      const text = document.querySelector("[data-slot='waveform-progress']")?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
}
const progressTexts = (page: Page) => page.evaluate(() => (window as { __waveformTexts?: string[] }).__waveformTexts ?? []);
const cachedPeaks = (page: Page) => page.evaluate(() => (JSON.parse(localStorage.getItem("vt-waveform-cache") ?? "{}").state?.cache ?? []) as { sessionId: string; peaks: number[]; duration: number }[]);

test("8,000 peaks of a served WAV are stored, and a reopen shows them without downloading the file", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "wave", file: "tone.wav", durationMs: 20_000, words: spacedWords(20) });
  await recordProgress(page);
  await openSession(page, fakeService, openApp, "wave");
  await page.getByRole("button", { name: "Waveform" }).click();
  await expect(page.getByRole("region", { name: "Audio waveform" })).toBeVisible();
  await expect.poll(async () => (await cachedPeaks(page)).length).toBe(1);
  const [entry] = await cachedPeaks(page);
  expect(entry!.sessionId).toBe("wave");
  expect(entry!.peaks).toHaveLength(8000);
  expect(entry!.duration).toBeCloseTo(20, 0);
  expect(Math.max(...entry!.peaks)).toBeGreaterThan(0.1);
  const texts = await progressTexts(page);
  expect(texts.some((text) => /^Discombobulating\.\.\. \d+%$/.test(text))).toBe(true);
  const slider = page.getByRole("slider", { name: "Audio waveform, click to seek" });
  await expect(slider).toHaveAttribute("aria-valuemax", "20");

  // A click seeks to the clicked fraction.
  const box = (await slider.boundingBox())!;
  await page.mouse.click(box.x + box.width * 0.52, box.y + box.height / 2);
  await expect(page.getByTestId("playback-time")).toHaveText("0:10 / 0:20");
  // The time under the pointer shows above it, and goes when the pointer leaves.
  const hoverTime = page.getByRole("region", { name: "Audio waveform" }).getByRole("tooltip");
  await page.mouse.move(box.x + box.width * 0.76, box.y + box.height / 2);
  await expect(hoverTime).toHaveText("0:15");
  const tip = (await hoverTime.boundingBox())!;
  expect(Math.abs(tip.x + tip.width / 2 - (box.x + box.width * 0.76))).toBeLessThan(2);
  expect(tip.y + tip.height).toBeLessThan(box.y);
  await page.mouse.move(box.x + box.width * 0.5, box.y - 60);
  await expect(hoverTime).toBeHidden();

  await page.reload();
  fakeService.storage.clearRequests();
  await page.getByRole("button", { name: "Waveform" }).click();
  await expect(page.getByRole("slider", { name: "Audio waveform, click to seek" })).toBeVisible();
  await page.waitForTimeout(500);
  expect(fakeService.storage.requests().filter((request) => request.range === null && request.method === "GET")).toEqual([]);
  expect(await progressTexts(page)).toEqual([]);
  // The cached peaks take clicks as the computed ones did.
  const again = (await page.getByRole("slider", { name: "Audio waveform, click to seek" }).boundingBox())!;
  await page.mouse.click(again.x + again.width * 0.27, again.y + again.height / 2);
  await expect(page.getByTestId("playback-time")).toHaveText("0:05 / 0:20");
});

test("the waveform of a three-hour recording stays put when a seek passes the first hour", async ({ page, openApp, fakeService }) => {
  test.slow();
  // Its audio is made into the media cache on the first run.
  await longSessionAudio();
  addLongSession(fakeService, STUDENT.id);
  await page.addInitScript((entry) => localStorage.setItem("vt-waveform-cache", JSON.stringify({ state: { cache: [{ ...entry, cachedAt: Date.now() }] }, version: 0 })), {
    sessionId: "long-session",
    peaks: Array.from({ length: 800 }, (_, index) => 0.2 + (index % 7) / 10),
    duration: LONG_SESSION_SECONDS,
  });
  await openSession(page, fakeService, openApp, "long-session");
  await page.getByRole("button", { name: "Waveform" }).click();
  const slider = page.getByRole("slider", { name: "Audio waveform, click to seek" });
  await expect(slider).toHaveAttribute("aria-valuemax", String(LONG_SESSION_SECONDS));
  await expect(page.getByTestId("playback-time")).toHaveText("0:00 / 03:00:00");
  const before = (await slider.boundingBox())!;
  await page.mouse.click(before.x + before.width * 0.5, before.y + before.height / 2);
  await expect(page.getByTestId("playback-time")).toHaveText(/^01:\d\d:\d\d \/ 03:00:00$/);
  expect(await slider.boundingBox()).toEqual(before);
});

test("a file served without Content-Length shows \"Downloading... \" without a percentage", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "chunked", file: "tone.wav", durationMs: 20_000, words: spacedWords(20) });
  fakeService.storage.omitContentLength(true);
  await recordProgress(page);
  await openSession(page, fakeService, openApp, "chunked");
  await page.getByRole("button", { name: "Waveform" }).click();
  await expect.poll(async () => (await cachedPeaks(page)).length).toBe(1);
  // How often the overlay is caught depends on the speed of the loopback; what it shows must never be a percentage.
  expect((await progressTexts(page)).filter((text) => text.startsWith("Downloading") && text !== "Downloading... ")).toEqual([]);
  expect(fakeService.storage.requests().some((request) => request.range === null && request.status === 200)).toBe(true);
});
