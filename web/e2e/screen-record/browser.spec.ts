// The screen recording page in a plain browser: Chromium's own display capture (its fake screen,
// chosen without a dialog) recorded in one-second WebM slices that are cached as they come, a
// bookmark, and a save whose "vt-video" upload is exactly the joined slices.
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { test } from "../support/fixtures.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";

test.use({ launchOptions: { ...FAKE_MEDIA_LAUNCH, args: [...FAKE_MEDIA_LAUNCH.args, "--auto-select-desktop-capture-source=Entire"] } });

declare global {
  interface Window {
    __vtSlices: Blob[];
  }
}

test("records the shared screen with system audio on, caches each slice, and uploads the joined slices", async ({ page, openApp, fakeService }) => {
  // Every slice the page's recorder hands out, as the page sees it.
  await page.addInitScript(() => {
    window.__vtSlices = [];
    const Original = window.MediaRecorder;
    window.MediaRecorder = class extends Original {
      constructor(...args: ConstructorParameters<typeof MediaRecorder>) {
        super(...args);
        this.addEventListener("dataavailable", (event) => {
          if (event.data.size > 0) window.__vtSlices.push(event.data);
        });
      }
    };
  });
  await seedStoredSignIn(page, fakeService, "student");
  await openApp("/screen-record");
  const status = page.getByTestId("screen-recording-status");
  await expect(status).toHaveText("Choose a screen or window, then press Record.", { timeout: FIRST_PAINT_MS });

  const start = page.getByRole("button", { name: "Start recording" });
  await start.focus();
  await page.keyboard.press("Enter");
  await expect(status).toHaveText("Now recording");
  await expect(page.getByTestId("screen-recording-preview").locator("video")).toHaveJSProperty("muted", true);

  // Media time is real here: wait for two slices, then pause so no more come.
  await expect.poll(() => page.evaluate(() => window.__vtSlices.length), { timeout: 15_000 }).toBeGreaterThanOrEqual(2);
  const bookmark = page.getByRole("button", { name: "Add bookmark" });
  await bookmark.focus();
  await page.keyboard.press("Enter");
  const pause = page.getByRole("button", { name: "Pause recording" });
  await pause.focus();
  await page.keyboard.press("Enter");
  await expect(status).toHaveText("Paused");

  const cached = () =>
    page.evaluate(() => {
      const entries = JSON.parse(localStorage.getItem("vt-upload-recovery") ?? '{"state":{"pendingSessions":[]}}').state.pendingSessions;
      const sizes = window.__vtSlices.map((slice) => slice.size);
      return { entries, count: sizes.length, bytes: sizes.reduce((sum, size) => sum + size, 0) };
    });
  // A slice recorded before the pause may still arrive: the entry has caught up once both agree.
  await expect.poll(async () => {
    const { entries, count, bytes } = await cached();
    return entries[0]?.durationMs === count * 1_000 && entries[0]?.blobSizeBytes === bytes;
  }).toBe(true);
  const { entries, bytes } = await cached();
  expect(entries).toEqual([
    expect.objectContaining({
      recoveryId: `screen-recording-${entries[0].localSessionId}`,
      type: "recording",
      filename: "screen-recording.webm",
      mimeType: expect.stringMatching(/^video\/webm/),
      blobSizeBytes: bytes,
    }),
  ]);
  expect(entries[0].nativeRecordingId).toBeUndefined();

  const finish = page.getByRole("button", { name: "Finish recording" });
  await finish.focus();
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("dialog", { name: "Save screen recording" });
  await expect(dialog.getByRole("textbox")).toBeFocused();
  await page.keyboard.insertText("Browser capture");
  await page.keyboard.press("Enter");
  await expect(page.locator("[data-sonner-toast]").filter({ hasText: "Recording saved successfully" })).toBeVisible();
  await expect(page).toHaveURL(/\/dashboard$/);

  const joined = await page.evaluate(async () => {
    const bytes = await new Blob(window.__vtSlices).arrayBuffer();
    return [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((byte) => byte.toString(16).padStart(2, "0")).join("");
  });
  const session = fakeService.state.sessions.find((item) => item.localSessionId === entries[0].localSessionId)!;
  expect(session.title).toBe("Browser capture");
  const [upload] = session.uploads;
  expect(upload).toMatchObject({ type: "vt-video" });
  expect(fakeService.parts.stats(upload!.id).sha256).toBe(joined);
  const batches = fakeService.requests().filter((request) => request.method === "POST" && request.path === `/self/uploads/${upload!.id}/bookmarks/batch`);
  expect(batches.map((request) => request.status)).toEqual([201]);
  // The slices, the safety copy and their entries are gone once the service has the recording.
  await expect.poll(async () => (await cached()).entries).toEqual([]);
});
