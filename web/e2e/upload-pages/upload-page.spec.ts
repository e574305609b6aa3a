// The upload page: a refused text file, an upper-case M4A uploaded under the typed name with its
// extension, the bytes in the part store, and the transcription followed every 5 s (on the page's
// clock, moved on by hand) until complete, then the dashboard. By keyboard alone: a WebM longer
// than three hours is refused, and one whose header gives no length is measured to its end.
import { readFileSync } from "node:fs";
import type { Page } from "@playwright/test";
import { mediaFile } from "../../../testing/media/index.ts";
import { requestsTo } from "../folders/support.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";

test("upload: refused type, an M4A uploaded under the typed name, transcription polled to complete", async ({ page, openApp, fakeService }) => {
  const m4a = readFileSync(await mediaFile("lecture.m4a"));
  await seedStoredSignIn(page, fakeService, "student");
  await page.clock.install();
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/upload");
  const input = page.getByTestId("upload-file-input");

  const alerts: string[] = [];
  page.once("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.dismiss();
  });
  await input.setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("hello") });
  await expect.poll(() => alerts).toEqual(["Unsupported file type '.txt'. Supported formats: MP3, WAV, M4A, PDF, MP4, WEBM, and AVI"]);

  await input.setInputFiles({ name: "Week 1 Talk.M4A", mimeType: "audio/mp4", buffer: m4a });
  const dialog = page.getByRole("dialog", { name: "Upload a session" });
  await expect(dialog.getByRole("textbox", { name: "File name" })).toHaveValue("Week 1 Talk");
  await expect(dialog.getByText(/Audio · m4a · .* · 1m 30s/)).toBeVisible();
  await expect(dialog.getByRole("button", { name: "Upload" })).toBeDisabled();
  await dialog.getByRole("textbox", { name: "File name" }).fill("intro");
  await dialog.getByRole("textbox", { name: "Session title" }).fill("Week 1");
  await dialog.getByRole("textbox", { name: "Session title" }).press("Enter");

  const status = page.getByRole("dialog", { name: "Transcribing your session" }).getByRole("status");
  await expect(page.getByText("File uploaded successfully")).toBeVisible();
  const session = fakeService.state.sessions.find((item) => item.title === "Week 1")!;
  const [upload] = session.uploads;
  expect(upload).toMatchObject({ type: "vt-desktop-recording", title: "intro.m4a", duration: 90_000 });
  expect(fakeService.parts.stats(upload!.id).assembled!.equals(m4a)).toBe(true);

  await expect(status).toHaveText("Transcribing...0%");
  await page.clock.runFor(5_000);
  await expect(status).toHaveText("Transcribing...5%");
  await page.clock.runFor(5_000);
  await expect(status).toHaveText("Transcribing...10%");
  // The fake service transcribes at the third status read.
  await page.clock.runFor(5_000);
  await expect(status).toHaveText("Transcription complete!");
  await expect(page.getByText("Transcription complete", { exact: true })).toBeVisible();
  await page.clock.runFor(1_500);
  await expect(page).toHaveURL(/\/dashboard$/);
});

/**
 * Picks a file with the focus on "Choose file", as a keyboard user's pick ends; the system's own
 * picker is not the page's, so the file goes straight into the input.
 */
async function chooseByKeyboard(page: Page, file: { name: string; mimeType: string; buffer: Buffer }) {
  await page.getByRole("button", { name: "Choose file" }).focus();
  await page.getByTestId("upload-file-input").setInputFiles(file);
}

test("upload by keyboard: a WebM of 10,801 s is refused, a WebM without a length in its header is measured by seeking", async ({ page, openApp, fakeService }) => {
  const long = readFileSync(await mediaFile("declared-10801s.webm"));
  const live = readFileSync(await mediaFile("tone-no-duration.webm"));
  await seedStoredSignIn(page, fakeService, "student");
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/upload");
  // The browser reports no length for the live-style file, so only a seek can find it.
  const reported = await page.evaluate(async (bytes) => {
    const element = document.createElement("audio");
    element.preload = "metadata";
    element.src = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: "audio/webm" }));
    await new Promise((resolve) => (element.onloadedmetadata = resolve));
    return element.duration;
  }, [...live]);
  expect(reported).toBe(Infinity);

  const dialog = page.getByRole("dialog", { name: "Upload a session" });
  const title = dialog.getByRole("textbox", { name: "Session title" });
  await chooseByKeyboard(page, { name: "Long seminar.webm", mimeType: "audio/webm", buffer: long });
  await expect(page.getByText("This file is longer than the 3 hour limit.")).toBeVisible();
  await expect(dialog.getByText(/Audio · webm · .* · 3h 00m 01s/)).toBeVisible();
  await expect(title).toBeFocused();
  await page.keyboard.type("Seminar");
  await page.keyboard.press("Enter");
  await expect(page.getByText("Files longer than 3 hours cannot be uploaded.")).toBeVisible();
  await expect(dialog).toBeVisible();
  expect(requestsTo(fakeService, "POST", "/self/sessions")).toHaveLength(0);
  // Escape cancels, and the focus is back where the pick began.
  await page.keyboard.press("Escape");
  await expect(dialog).toBeHidden();
  await expect(page.getByRole("button", { name: "Choose file" })).toBeFocused();

  await chooseByKeyboard(page, { name: "Live capture.webm", mimeType: "audio/webm", buffer: live });
  await expect(dialog.getByText(/Audio · webm · .* · 0m 20s/)).toBeVisible();
  await expect(title).toHaveValue("");
  await page.keyboard.type("Live capture");
  // From the title, Tab reaches Cancel and then Upload; Enter on Upload submits.
  await page.keyboard.press("Tab");
  await expect(dialog.getByRole("button", { name: "Cancel" })).toBeFocused();
  await page.keyboard.press("Tab");
  await expect(dialog.getByRole("button", { name: "Upload" })).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(page.getByText("File uploaded successfully")).toBeVisible();
  const session = fakeService.state.sessions.find((item) => item.title === "Live capture")!;
  expect(session.uploads[0]!.title).toBe("Live capture.webm");
  expect(session.uploads[0]!.duration).toBeGreaterThanOrEqual(19_900);
  expect(session.uploads[0]!.duration).toBeLessThanOrEqual(20_100);
});
