// Screenshots of the record page (recording, the save dialog), the upload page with its dialog and
// the recovery page, light and dark, at 1280, 800 and 400 px.
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";
import { seedRecoveryIndex } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

const WIDTHS = [1280, 800, 400];

for (const theme of ["light", "dark"] as const) {
  test(`the record, upload and recovery pages in the ${theme} theme`, async ({ page, openApp, fakeService }, testInfo) => {
    test.slow(); // screenshots at several widths on a busy machine
    await page.emulateMedia({ colorScheme: theme });
    await seedStoredSignIn(page, fakeService, "student");
    await seedRecoveryIndex(page, [
      { recoveryId: "a", type: "recording", title: "Chemistry lab", filename: "recording.webm", mimeType: "audio/webm", durationMs: 95_000, blobSizeBytes: 600_000, ageSeconds: 120 },
      { recoveryId: "b", type: "file-upload", title: "Seminar video with a rather long title", filename: "seminar.mp4", mimeType: "video/mp4", durationMs: 3_700_000, blobSizeBytes: 250_000_000, ageSeconds: 90_000 },
    ]);
    await page.setViewportSize({ width: 1280, height: 800 });
    await openApp("/record");
    const toolbar = page.getByRole("toolbar", { name: "Recording controls" });
    await expect(toolbar.getByRole("button", { name: "Start recording" })).toBeEnabled({ timeout: FIRST_PAINT_MS });
    await page.keyboard.press("Space");
    // Recording has begun once the timer leaves 0:00; a busy machine may skip a second of it.
    await expect(toolbar.getByRole("timer")).not.toHaveText("0:00");
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: 800 });
      await page.screenshot({ path: testInfo.outputPath(`record-${theme}-${width}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    await toolbar.getByRole("button", { name: "Finish recording" }).click();
    await expect(page.getByRole("dialog", { name: "Save recording" })).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath(`record-save-${theme}-1280.png`) });
    await page.keyboard.press("Escape");

    await page.evaluate(() => {
      history.pushState({}, "", "/upload");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await expect(page.getByRole("button", { name: "Choose file" })).toBeVisible();
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: 800 });
      await page.screenshot({ path: testInfo.outputPath(`upload-${theme}-${width}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.getByTestId("upload-file-input").setInputFiles({ name: "slides.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4") });
    await expect(page.getByRole("dialog", { name: "Upload a session" })).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath(`upload-dialog-${theme}-1280.png`) });
    await page.keyboard.press("Escape");

    await page.evaluate(() => {
      history.pushState({}, "", "/recovery");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await expect(page.getByRole("heading", { name: "Session Recovery" })).toBeVisible();
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: 800 });
      await page.screenshot({ path: testInfo.outputPath(`recovery-${theme}-${width}.png`), fullPage: true });
    }
  });
}
