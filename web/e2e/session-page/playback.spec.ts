// Playback of a session in the viewer: the keys, skips at the edges, the end of the media, the
// volume menu, and the page's own states.
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, seekTo, spacedWords, timeText } from "./support.ts";

test("the page loads, then shows transcript | notes at 50 % with the bar floating; an unknown id shows the error", async ({ page, openApp, fakeService }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  fakeService.addFault({ method: "GET", path: "/self/sessions/session-1", delayMs: 1_000, times: 1 });
  await openSession(page, fakeService, openApp, "session-1");
  await expect(page.getByText("Loading session...")).toBeVisible();
  await expect(page.getByRole("heading", { level: 1, name: "Cell Biology: Mitosis" })).toBeVisible();
  const transcript = page.locator(".vt-tile-body[data-panel='transcript']");
  const notes = page.locator(".vt-tile-body[data-panel='notes']");
  await expect(transcript).toHaveAttribute("data-surface", "transcript");
  await expect(notes).toHaveAttribute("data-surface", "personal-notes");
  const [left, right] = [(await transcript.boundingBox())!, (await notes.boundingBox())!];
  expect(left.x).toBeLessThan(right.x);
  expect(Math.abs(left.width - right.width)).toBeLessThan(12);

  const viewer = (await page.locator("[data-slot='session-viewer']").boundingBox())!;
  const bar = (await page.getByTestId("playback-bar-frame").boundingBox())!;
  await expect(page.getByRole("region", { name: "Playback bar" })).toHaveAttribute("data-dock", "floating");
  expect(Math.abs(bar.x + bar.width / 2 - (viewer.x + viewer.width / 2))).toBeLessThan(2);
  expect(Math.abs(viewer.y + viewer.height - (bar.y + bar.height) - viewer.height * 0.15)).toBeLessThan(2);
  for (const target of ["session-header", "session-panels"]) await expect(page.locator(`[data-tour='${target}']`)).toBeVisible();

  await page.goto(new URL("/session/no-such-session", page.url()).href);
  await expect(page.getByRole("heading", { name: "Session not found" })).toBeVisible();
  await page.getByRole("button", { name: "Back to dashboard" }).click();
  await expect(page).toHaveURL(/\/dashboard$/);
});

test("a 30 s tone: L near the end stops at the end, J at 4 s gives 0:00, the end shows 0:00 and Play starts over", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "tone-30", words: spacedWords(30) });
  await openSession(page, fakeService, openApp, "tone-30");
  await expect(timeText(page)).toHaveText("0:00 / 0:30");

  await seekTo(page, 25, 30);
  await expect(timeText(page)).toHaveText(/^0:2[45] \/ 0:30$/);
  await page.keyboard.press("l");
  await expect(timeText(page)).toHaveText("0:30 / 0:30");

  await seekTo(page, 4.2, 30);
  await expect(timeText(page)).toHaveText("0:04 / 0:30");
  await page.keyboard.press("j");
  await expect(timeText(page)).toHaveText("0:00 / 0:30");

  // Played to the end: back at 0:00, with the play button.
  await seekTo(page, 29.2, 30);
  await page.keyboard.press("k");
  await expect(page.getByRole("button", { name: "Pause", exact: true })).toBeVisible();
  await expect(page.getByRole("button", { name: "Play", exact: true })).toBeVisible({ timeout: 15_000 });
  await expect(timeText(page)).toHaveText("0:00 / 0:30");
  await page.getByRole("button", { name: "Play", exact: true }).click();
  await expect(timeText(page)).toHaveText(/^0:0[1-9] \/ 0:30$/, { timeout: 15_000 });
  await page.getByRole("button", { name: "Pause", exact: true }).click();
});

test("K typed in the notes types a k; M mutes without moving the volume slider; the slider at 0 mutes", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "tone-keys", words: spacedWords(30) });
  await openSession(page, fakeService, openApp, "tone-keys");
  const editor = page.locator(".vt-tile-body[data-panel='notes'] .tiptap");
  await editor.click();
  await page.keyboard.type("kjlm");
  await expect(editor).toHaveText("kjlm");
  await expect(page.getByRole("button", { name: "Play", exact: true })).toBeVisible();
  await expect(timeText(page)).toHaveText("0:00 / 0:30");

  await page.getByRole("button", { name: "Skip back 10s" }).focus();
  await page.keyboard.press("m");
  await expect(page.getByRole("button", { name: "Unmute", exact: true })).toBeVisible();
  await page.getByRole("button", { name: "Unmute", exact: true }).click();
  const slider = page.getByRole("slider", { name: "Volume" });
  await expect(slider).toHaveAttribute("aria-valuenow", "100");
  await page.keyboard.press("Escape");
  await page.keyboard.press("m");
  await expect(page.getByRole("button", { name: "Mute", exact: true })).toBeVisible();

  await page.getByRole("button", { name: "Mute", exact: true }).click();
  await slider.focus();
  await page.keyboard.press("PageDown");
  await expect(slider).toHaveAttribute("aria-valuetext", "90%");
  await page.keyboard.press("Home");
  await expect(slider).toHaveAttribute("aria-valuenow", "0");
  await page.keyboard.press("Escape");
  await expect(page.getByRole("button", { name: "Unmute", exact: true })).toBeVisible();
});

test("at 640 px or less the bar docks at the bottom and the waveform switch is gone", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "tone-narrow", words: spacedWords(10) });
  await page.setViewportSize({ width: 600, height: 800 });
  await openSession(page, fakeService, openApp, "tone-narrow");
  const bar = page.getByRole("region", { name: "Playback bar" });
  await expect(bar).toHaveAttribute("data-dock", "bottom");
  await expect(page.getByRole("button", { name: "Waveform" })).toHaveCount(0);
  const box = (await bar.boundingBox())!;
  const viewer = (await page.locator("[data-slot='session-viewer']").boundingBox())!;
  expect(Math.abs(viewer.y + viewer.height - (box.y + box.height))).toBeLessThan(2);
});
