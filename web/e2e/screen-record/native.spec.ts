// The screen recording page in the desktop window, on the fake host's recorder: starts that are
// cancelled or blocked, the recorder's notices, bookmark, pause and save by keyboard, the queue's
// upload of the file; and leaving a recording in progress or one the system ended.
import { createHash } from "node:crypto";
import type { Page, TestInfo } from "@playwright/test";
import { fixtureBytes } from "../../../testing/fake-host/index.ts";
import { expect, test } from "../support/fixtures.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";
import { signInOnHost } from "../updater/support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.use({ desktopHost: true });

interface StoredEntry {
  recoveryId: string;
  nativeRecordingId?: string;
  filename: string;
  title: string;
  localSessionId?: string;
  upload?: unknown;
}

const entries = (page: Page) =>
  page.evaluate(() => (JSON.parse(localStorage.getItem("vt-upload-recovery") ?? '{"state":{"pendingSessions":[]}}').state.pendingSessions as StoredEntry[]));

async function shoot(page: Page, testInfo: TestInfo, name: string) {
  for (const width of [1280, 800, 400]) {
    await page.setViewportSize({ width, height: 800 });
    await page.screenshot({ path: testInfo.outputPath(`${name}-${width}.png`) });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** Presses a control by keyboard: focus, then Enter. */
async function press(page: Page, name: string) {
  const button = page.getByRole("button", { name, exact: true });
  await button.focus();
  await page.keyboard.press("Enter");
}

/** Starts, choosing the primary screen in the picker by keyboard. */
async function startOnPrimaryScreen(page: Page) {
  await press(page, "Start recording");
  const picker = page.getByRole("dialog", { name: "Choose what to record" });
  const first = picker.getByRole("radio").first();
  await expect(first).toBeFocused();
  await expect(first).toHaveAccessibleName("Screen 1 (primary)");
  await page.keyboard.press("Space");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await expect(picker.getByRole("button", { name: "Share" })).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(picker).toBeHidden();
}

const status = (page: Page) => page.getByTestId("screen-recording-status");
const toast = (page: Page, text: string) => page.locator("[data-sonner-toast]").filter({ hasText: text });

test("records by keyboard: a cancelled and a blocked start, notices, bookmark, pause, save, and the queue uploads the file", async ({ page, openApp, fakeService, host }, testInfo) => {
  signInOnHost(host!, fakeService);
  await openApp("/screen-record");
  await expect(status(page)).toHaveText("Choose a screen or window, then press Record.", { timeout: FIRST_PAINT_MS });
  await shoot(page, testInfo, "idle-light");

  // Cancelling the picker: idle, no notice, and the focus is back on Start.
  await press(page, "Start recording");
  await expect(page.getByRole("dialog", { name: "Choose what to record" })).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(page.getByRole("button", { name: "Start recording" })).toBeFocused();

  host!.recorder.refuseNextStart({ kind: "permission", message: "declined" });
  await startOnPrimaryScreen(page);
  await expect(toast(page, "Screen recording was blocked")).toBeVisible();
  await toast(page, "Screen recording was blocked").getByRole("button", { name: "Open Settings" }).click();
  await expect.poll(() => host!.callsOf("open_screen_recording_settings").length).toBe(1);
  await expect(status(page)).toHaveText("Choose a screen or window, then press Record.", { timeout: FIRST_PAINT_MS });
  expect(await entries(page)).toEqual([]);

  await startOnPrimaryScreen(page);
  await expect(status(page)).toHaveText("Now recording");
  const [entry] = await entries(page);
  expect(entry).toMatchObject({ filename: "screen-recording.mov", title: "Untitled screen recording", type: "recording", mimeType: "video/quicktime", durationMs: null, blobSizeBytes: 0 });
  expect(entry!.recoveryId).toBe(`screen-recording-${entry!.localSessionId}`);
  expect(entry!.nativeRecordingId).toBe(entry!.recoveryId);
  expect(host!.recorder.active?.recordingId).toBe(entry!.recoveryId);

  await host!.recorder.emitState({ state: "micLost", reason: "fallbackDefault" });
  await host!.recorder.emitState({ state: "lowDisk", reason: "atStart" });
  await expect(toast(page, "Selected microphone unavailable")).toBeVisible();
  await expect(toast(page, "Less than an hour of disk space")).toBeVisible();

  expect(await host!.recorder.pumpFrame()).toBe(true);
  await expect(page.getByTestId("screen-recording-preview").locator("img")).toHaveAttribute("src", /^blob:/);
  host!.recorder.setElapsedMs(7_400);
  await expect(page.getByTestId("screen-recording-time")).toHaveText(/0:0[78]/);

  // The bookmark is staged at the shown second (the fake recorder's clock runs on meanwhile).
  const shownAtBookmark = Number((await page.getByTestId("screen-recording-time").textContent())!.split(":")[1]);
  await press(page, "Add bookmark");
  await expect(toast(page, "Bookmark added")).toBeVisible();
  await press(page, "Pause recording");
  await expect(status(page)).toHaveText("Paused");
  await expect.poll(() => host!.recorder.active?.paused).toBe(true);
  await shoot(page, testInfo, "recording-light");

  await press(page, "Finish recording");
  const dialog = page.getByRole("dialog", { name: "Save screen recording" });
  const title = dialog.getByRole("textbox");
  await expect(title).toBeFocused();
  await expect(dialog).toContainText("Enter a title to save the recording.");
  await page.keyboard.insertText("Lecture 4");
  await shoot(page, testInfo, "saving-light");
  await page.keyboard.press("Enter");
  await expect(toast(page, "Uploading in the background. Track progress on the dashboard.")).toBeVisible();
  await expect(page).toHaveURL(/\/dashboard$/);

  // The queue uploads the file, posts the bookmark once and removes file and entry.
  const batchPath = () => fakeService.requests().find((request) => request.method === "POST" && /\/bookmarks\/batch$/.test(request.path));
  await expect.poll(() => batchPath()?.status).toBe(201);
  const uploadId = batchPath()!.path.split("/")[3]!;
  expect(fakeService.parts.stats(uploadId).sha256).toBe(createHash("sha256").update(fixtureBytes(4_096)).digest("hex"));
  const [stamp] = (batchPath()!.body as { timestamps: number[] }).timestamps;
  expect([shownAtBookmark * 1_000, (shownAtBookmark + 1) * 1_000]).toContain(stamp);
  expect(fakeService.requests().filter((request) => /\/bookmarks\/batch$/.test(request.path))).toHaveLength(1);
  await expect.poll(async () => (await entries(page)).length).toBe(0);
  expect(host!.recordings.fileIds()).toEqual([]);
});

test("leaving: a recording in progress is cancelled, one the system ended is kept; the bar and the notes move by keyboard", async ({ page, openApp, fakeService, host }, testInfo) => {
  signInOnHost(host!, fakeService);
  await page.emulateMedia({ colorScheme: "dark" });
  await openApp("/screen-record");
  await expect(status(page)).toHaveText("Choose a screen or window, then press Record.", { timeout: FIRST_PAINT_MS });
  await shoot(page, testInfo, "idle-dark");

  // The control bar: Mod+; then arrows move it 8 px; the notes separator keys.
  const bar = page.getByTestId("screen-recording-controls");
  await page.getByRole("button", { name: "Recording settings" }).focus();
  const before = (await bar.boundingBox())!;
  await page.keyboard.press("Control+;");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowUp");
  await expect.poll(async () => (await bar.boundingBox())!.x).toBeCloseTo(before.x - 8, 0);
  expect((await bar.boundingBox())!.y).toBeCloseTo(before.y - 8, 0);
  await page.keyboard.press("Escape");
  const separator = page.getByRole("separator", { name: "Resize notes panel" });
  await separator.focus();
  await page.keyboard.press("Home");
  await expect(separator).toHaveAttribute("aria-valuenow", "258");
  await page.keyboard.press("PageUp");
  await expect(separator).toHaveAttribute("aria-valuenow", "354");
  await page.keyboard.press("End");
  const viewWidth = await page.getByTestId("screen-recording-view").evaluate((view) => view.clientWidth);
  await expect(separator).toHaveAttribute("aria-valuenow", String(Math.max(258, viewWidth - 258)));
  await page.keyboard.press("Home");

  await startOnPrimaryScreen(page);
  await expect(status(page)).toHaveText("Now recording");
  await shoot(page, testInfo, "recording-dark");
  const [ended] = await entries(page);
  const home = page.getByRole("navigation").getByRole("button", { name: "Home" });

  // Leaving is confirmed; staying keeps the recording.
  await home.click();
  const leave = page.getByRole("dialog", { name: "Leave this recording?" });
  await expect(leave).toContainText("A recording is in progress. If you leave this screen now, it will be lost.");
  await leave.getByRole("button", { name: "Stay on this page" }).click();
  await expect(page).toHaveURL(/\/screen-record$/);

  // A system end: its notice, the reason in the save dialog; leaving then keeps file and entry.
  await host!.recorder.emitState({ state: "stopped", reason: "osStoppedLowDisk" });
  await expect(toast(page, "Recording stopped by the system")).toBeVisible();
  const save = page.getByRole("dialog", { name: "Save screen recording" });
  await expect(save).toContainText("The system stopped this recording to free disk space.");
  await shoot(page, testInfo, "saving-dark");
  await page.keyboard.press("Escape");
  await expect(save).toBeHidden();
  await expect(status(page)).toHaveText("This recording has ended. Save it to keep it.");
  await home.click();
  const leaveEnded = page.getByRole("dialog", { name: "Leave without saving?" });
  await expect(leaveEnded).toContainText("This recording has ended and is kept safe.");
  await leaveEnded.getByRole("button", { name: "Leave anyway" }).click();
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect.poll(() => host!.callsOf("finish_screen_recording").length).toBe(1);
  expect(host!.callsOf("cancel_screen_recording")).toEqual([]);
  expect((await entries(page)).map((entry) => entry.recoveryId)).toEqual([ended!.recoveryId]);
  expect(host!.recordings.fileIds()).toContain(ended!.recoveryId);

  // A second visit, left while recording: the host's recording is cancelled and its entry goes.
  await openApp("/screen-record");
  await expect(status(page)).toHaveText("Choose a screen or window, then press Record.", { timeout: FIRST_PAINT_MS });
  await startOnPrimaryScreen(page);
  await expect(status(page)).toHaveText("Now recording");
  await expect.poll(async () => (await entries(page)).length).toBe(2);
  await home.click();
  await page.getByRole("dialog", { name: "Leave this recording?" }).getByRole("button", { name: "Leave and lose recording" }).click();
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect.poll(() => host!.callsOf("cancel_screen_recording").length).toBe(1);
  expect((await entries(page)).map((entry) => entry.recoveryId)).toEqual([ended!.recoveryId]);
});
