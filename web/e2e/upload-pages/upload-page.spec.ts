// The upload page: a refused text file, an upper-case M4A uploaded under the typed name with its
// extension, the bytes in the part store, and the transcription followed every 5 s (on the page's
// clock, moved on by hand) until complete, then the dashboard.
import { readFileSync } from "node:fs";
import { mediaFile } from "../../../testing/media/index.ts";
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
