// The audio recording page on Chromium's fake microphone: Space from the page starts it, a bookmark,
// the pill on the dashboard pauses and resumes the same recorder, and the save uploads the recording
// with its bookmarks as a new session.
import type { Page } from "@playwright/test";
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { requestsTo } from "../folders/support.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

const seconds = async (timer: ReturnType<Page["getByRole"]>) => {
  const [minutes, rest] = (await timer.innerText()).split(":").map(Number);
  return minutes! * 60 + rest!;
};

test("record, leave for the dashboard, pause and resume on the pill, come back and save with a bookmark", async ({ page, openApp, fakeService }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/record");
  const toolbar = page.getByRole("toolbar", { name: "Recording controls" });
  // Enabled once the fake microphone is open, which starts cold in every context.
  await expect(toolbar.getByRole("button", { name: "Start recording" })).toBeEnabled({ timeout: FIRST_PAINT_MS });
  // Without live captions the page shows the notes alone.
  await expect(page.locator(".vt-tile-body")).toHaveCount(1);
  await expect(page.locator(".vt-tile-body[data-panel='notes']")).toBeVisible();
  await expect(toolbar.getByRole("button", { name: "Pause recording" })).toBeDisabled();

  await page.keyboard.press("Space");
  const timer = toolbar.getByRole("timer");
  await expect(timer).toHaveText("0:02");
  await toolbar.getByRole("button", { name: "Add bookmark" }).click();
  await expect(page.getByText("Bookmark added")).toBeVisible();
  await page.getByRole("textbox", { name: "Session name" }).first().fill("Biology week 1");

  await page.locator("[data-slot='record-page']").getByRole("button", { name: "Home" }).click();
  await expect(page).toHaveURL(/\/dashboard$/);
  const pill = page.locator("[data-slot='recording-pill']");
  await expect(pill).toContainText("Biology week 1");
  await pill.getByRole("button", { name: "Pause recording" }).click();
  await expect(pill.getByRole("button", { name: "Resume recording" })).toHaveAttribute("aria-pressed", "true");
  const pausedAt = await seconds(pill.getByRole("timer"));
  await page.waitForTimeout(1_500);
  expect(await seconds(pill.getByRole("timer"))).toBe(pausedAt);
  await pill.getByRole("button", { name: "Resume recording" }).click();
  await expect(pill.getByRole("button", { name: "Pause recording" })).toBeVisible();
  // The sidebar counts no recovery while the recording goes on in the background.
  await pill.getByRole("button", { name: "Go to recording" }).click();

  await expect(page).toHaveURL(/\/record$/);
  await expect(page.getByRole("textbox", { name: "Session name" }).first()).toHaveValue("Biology week 1");
  await expect(toolbar.getByRole("button", { name: "Pause recording" })).toBeEnabled();
  expect(await seconds(timer)).toBeGreaterThanOrEqual(pausedAt);
  await expect(timer).not.toHaveText(`0:0${pausedAt}`);
  await expect(pill).toHaveCount(0);

  await toolbar.getByRole("button", { name: "Finish recording" }).click();
  const save = page.getByRole("dialog", { name: "Save recording" });
  await expect(save).toContainText("Please provide a title for your recording.");
  await save.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Recording saved successfully")).toBeVisible();
  await expect(page).toHaveURL(/\/dashboard$/);

  const session = fakeService.state.sessions.find((item) => item.title === "Biology week 1");
  expect(session).toBeDefined();
  const [recording] = session!.uploads;
  expect(recording).toMatchObject({ type: "vt-desktop-recording", status: "upload-complete" });
  expect(fakeService.parts.stats(recording!.id).assembled?.length).toBeGreaterThan(1_000);
  const [batch] = requestsTo(fakeService, "POST", `/self/uploads/${recording!.id}/bookmarks/batch`);
  const { timestamps } = batch!.body as { timestamps: number[] };
  expect(timestamps).toHaveLength(1);
  expect(timestamps[0]).toBeGreaterThanOrEqual(2_000);
  // Nothing of the page is left for recovery.
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem("vt-upload-recovery") ?? "{}").state?.pendingSessions ?? [])).toEqual([]);
});
