// The video tile: the default layout, the caption overlay and its options, the caption track in
// full screen, and a click on the picture.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, type Word } from "./support.ts";

const WORDS: Word[] = ["Welcome", "to", "the", "lecture.", "Ready?", "Let", "us", "begin."].map((text, index) => ({ text, start: index * 2, end: index * 2 + 1.5 }));
const overlay = (page: Page) => page.locator("[data-slot='caption-overlay']");
const savedCaptions = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("vt-session-viewer-layout-video") ?? "{}") as { captionOverlayOverride?: boolean | null; captionFontSize?: string; captionPosition?: string });

async function openVideo(page: Page, fakeService: Parameters<typeof addMediaSession>[0], openApp: (path: string) => Promise<void>, id = "video"): Promise<void> {
  addMediaSession(fakeService, { id, kind: "video", file: "video.webm", durationMs: 20_000, words: WORDS });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, id);
  await expect(page.locator("[data-slot='video-panel'] video")).toBeAttached();
}

async function captionOptions(page: Page) {
  await page.getByRole("button", { name: "Caption options" }).click();
  return page.getByRole("dialog");
}

test("a video session opens as (video over transcript) | notes, and the overlay follows the transcript and the switch", async ({ page, openApp, fakeService }) => {
  await openVideo(page, fakeService, openApp);
  const box = async (panel: string) => (await page.locator(`.vt-tile-body[data-panel='${panel}']`).boundingBox())!;
  const [video, transcript, notes] = [await box("video"), await box("transcript"), await box("notes")];
  expect(video.y + video.height).toBeLessThanOrEqual(transcript.y);
  expect(Math.abs(video.x - transcript.x)).toBeLessThan(2);
  expect(notes.x).toBeGreaterThan(video.x + video.width - 2);
  await expect(page.getByRole("region", { name: "Video player" })).toBeVisible();

  await expect(overlay(page)).toHaveCount(0);
  await page.getByRole("button", { name: "Close Transcript" }).click();
  await expect(overlay(page)).toHaveCount(1);

  // The switch stores an override only where it differs from the rule.
  let options = await captionOptions(page);
  await options.getByRole("switch", { name: "Show captions" }).click();
  await expect(overlay(page)).toHaveCount(0);
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "Settings", exact: true }).last().click();
  await page.getByRole("menuitem", { name: "Save layout" }).click();
  expect((await savedCaptions(page)).captionOverlayOverride).toBe(false);
  options = await captionOptions(page);
  await options.getByRole("switch", { name: "Show captions" }).click();
  await expect(overlay(page)).toHaveCount(1);
  await options.getByRole("button", { name: "Extra large caption size" }).click();
  await options.getByRole("button", { name: "Captions at top" }).click();
  await expect(options.getByRole("button", { name: "Extra large caption size" })).toHaveAttribute("aria-pressed", "true");
  await expect(options.getByRole("button", { name: "Medium caption size" })).toHaveAttribute("aria-pressed", "false");
  await page.keyboard.press("Escape");
  await expect(overlay(page)).toHaveAttribute("data-position", "top");
  await expect(page.locator("[data-slot='caption-box']")).toHaveClass(/text-3xl/);
  await page.getByRole("button", { name: "Settings", exact: true }).last().click();
  await page.getByRole("menuitem", { name: "Save layout" }).click();
  expect(await savedCaptions(page)).toMatchObject({ captionOverlayOverride: null, captionFontSize: "xl", captionPosition: "top" });
});

test("the caption box shows the sentence at the playback time and the track is a WEBVTT file", async ({ page, openApp, fakeService }) => {
  await openVideo(page, fakeService, openApp, "video-text");
  await page.getByRole("button", { name: "Close Transcript" }).click();
  const box = page.locator("[data-slot='caption-box']");
  await expect(box).toHaveText("Welcome to the lecture.");
  await page.keyboard.press("l");
  await expect(box).toHaveText("Let us begin.");
  // 20 s is past the last caption's end (15.5 s) and its 200 ms.
  await page.keyboard.press("l");
  await expect(box).toHaveText("");
  const track = await page.evaluate(async () => {
    const element = document.querySelector("[data-slot='video-panel'] track") as HTMLTrackElement;
    return { kind: element.kind, label: element.label, text: await (await fetch(element.src)).text() };
  });
  expect(track.kind).toBe("captions");
  expect(track.label).toBe("Captions");
  expect(track.text.startsWith("WEBVTT\n\n00:00:00.000 --> 00:00:07.500\nWelcome to the lecture.\n\n00:00:08.000 --> 00:00:09.500\nReady?")).toBe(true);
});

test("in full screen the track is shown only with the overlay on; a click on the picture toggles play", async ({ page, openApp, fakeService }) => {
  await openVideo(page, fakeService, openApp, "video-full");
  const mode = () => page.evaluate(() => (document.querySelector("[data-slot='video-panel'] video") as HTMLVideoElement).textTracks[0]?.mode);
  await expect.poll(mode).toBe("disabled");
  // The transcript is open: the overlay is off, and so is the track in full screen.
  await page.locator("[data-slot='video-panel']").evaluate((element) => element.requestFullscreen());
  await expect.poll(() => page.evaluate(() => document.fullscreenElement !== null)).toBe(true);
  await expect.poll(mode).toBe("disabled");
  await page.evaluate(() => document.exitFullscreen());
  await page.getByRole("button", { name: "Close Transcript" }).click();
  await page.locator("[data-slot='video-panel']").evaluate((element) => element.requestFullscreen());
  await expect.poll(mode).toBe("showing");
  await page.evaluate(() => document.exitFullscreen());
  await expect.poll(mode).toBe("disabled");

  const paused = () => page.evaluate(() => (document.querySelector("[data-slot='video-panel'] video") as HTMLVideoElement).paused);
  await page.locator("[data-slot='video-panel'] video").click();
  await expect.poll(paused).toBe(false);
  await expect(page.getByRole("button", { name: "Pause" })).toBeVisible();
  await page.locator("[data-slot='video-panel'] video").click();
  await expect.poll(paused).toBe(true);
});
