// The main tour's walk through the record and upload pages on Chromium's fake microphone, as a
// student with one folder of their own takes it: from the dashboard's record button through a
// practice recording that is thrown away, back to the dashboard, through the upload page and home
// again to the folder step.
import type { Page } from "@playwright/test";
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { studentLibrary } from "../dashboard/support.ts";
import { openSignedIn, expect, test } from "../settings/support.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

const card = (page: Page) => page.locator('[data-slot="tour-card"]');
const mark = (page: Page, name: string) => page.locator(`[data-tour='${name}']`);
const tourState = (page: Page) => page.evaluate(() => window.__vtApp.onboarding.getState());

/** The card of a step: its title, its place among the 29 steps, and how it moves on. */
async function atStep(page: Page, number: number, title: string, moves: "next" | "waits") {
  await expect(card(page).getByRole("heading")).toHaveText(title);
  await expect(card(page)).toContainText(`Step ${number} of 29`);
  if (moves === "waits") {
    await expect(card(page)).toContainText("Try it to continue");
    await expect(card(page).getByRole("button", { name: "Next" })).toHaveCount(0);
  } else {
    await expect(card(page).getByRole("button", { name: "Next" })).toBeVisible();
  }
}

test("the record page's practice recording, discarded, then the upload page and home again", async ({ page, fakeService, openHarness }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  studentLibrary(fakeService, [], ["Biology"]);
  const sessionsBefore = fakeService.state.sessions.length;
  await openSignedIn(page, fakeService, openHarness);
  // The step numbers count the folders, which arrive after the section first shows.
  await expect(page.getByRole("region", { name: /^My folders \([1-9]\d*\)$/ })).toBeVisible();
  await page.evaluate(() => window.__vtApp.onboarding.setState({ running: true, stepIndex: 9, moduleRoute: null }));
  await atStep(page, 10, "Start a recording", "waits");

  await mark(page, "record-button").click();
  await expect(page).toHaveURL(/\/record$/);
  await atStep(page, 11, "Recording controls", "next");
  const toolbar = page.getByRole("toolbar", { name: "Recording controls" });
  // Enabled once the fake microphone is open, which starts cold in every context.
  await expect(toolbar.getByRole("button", { name: "Start recording" })).toBeEnabled({ timeout: FIRST_PAINT_MS });
  await card(page).getByRole("button", { name: "Next" }).click();
  await atStep(page, 12, "Press Record", "waits");

  // The step points at the Record button, which takes the focus and a press through the overlay.
  const record = mark(page, "recording-toggle");
  await expect(record).toHaveAccessibleName("Start recording");
  await expect(record).toBeFocused();
  await record.click();
  await atStep(page, 13, "Discard your recording", "waits");
  await expect(toolbar.getByRole("timer")).not.toHaveText("0:00");
  // While the tour runs the recording cannot be saved.
  await expect(toolbar.getByRole("button", { name: "Finish recording" })).toHaveCount(0);
  // The highlighted button takes the focus once the step shows.
  await expect(mark(page, "recording-discard")).toBeFocused();

  await mark(page, "recording-discard").click();
  const confirm = mark(page, "discard-confirm-dialog");
  await expect(confirm).toBeVisible();
  await atStep(page, 14, "Confirm the discard", "waits");

  await mark(page, "discard-confirm-button").click();
  await expect(page).toHaveURL(/\/dashboard$/);
  await atStep(page, 15, "Upload existing files", "waits");
  expect(await tourState(page)).toMatchObject({ running: true, stepIndex: 14 });
  // Nothing of the practice recording is kept.
  expect(fakeService.state.sessions).toHaveLength(sessionsBefore);

  await mark(page, "upload-button").click();
  await expect(page).toHaveURL(/\/upload$/);
  await atStep(page, 16, "Drop or browse", "next");
  await card(page).getByRole("button", { name: "Next" }).click();
  await atStep(page, 17, "Standalone vs supplementary", "next");
  await card(page).getByRole("button", { name: "Next" }).click();
  await atStep(page, 18, "Back to your dashboard", "waits");
  // Back goes to the step before, on the same page.
  await card(page).getByRole("button", { name: "Back" }).click();
  await atStep(page, 17, "Standalone vs supplementary", "next");
  await card(page).getByRole("button", { name: "Next" }).click();
  await atStep(page, 18, "Back to your dashboard", "waits");

  await mark(page, "sidebar-home").click();
  await expect(page).toHaveURL(/\/dashboard$/);
  await atStep(page, 19, "Organize with folders", "waits");
});
