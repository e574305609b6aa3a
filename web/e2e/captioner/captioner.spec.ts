// The captioner's live page with a guest following, from the dashboard row to the submitted
// recording, on a real collaboration server, the fake speech-to-text socket and Chromium's fake
// microphone.
import type { Page } from "@playwright/test";
import { CAPTION_TASKS } from "../../../testing/fake-service/features/sessions.ts";
import { seedStoredSignIn } from "../shell/support.ts";
import { expect, FAKE_MEDIA_LAUNCH, test } from "./captioner-fixtures.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });


const captions = (page: Page) => page.locator('[data-testid="captioner-editor"] .ProseMirror');

// A copy of every recorded slice, to compare with what reaches the server.
async function tapRecorder(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const slices: Blob[] = [];
    (window as unknown as { __recorded: Blob[] }).__recorded = slices;
    const start = MediaRecorder.prototype.start;
    MediaRecorder.prototype.start = function (this: MediaRecorder, timeslice?: number) {
      this.addEventListener("dataavailable", (event) => slices.push(event.data));
      return start.call(this, timeslice);
    };
  });
}

const recordedBytes = (page: Page) =>
  page.evaluate(async () => {
    const blob = new Blob((window as unknown as { __recorded: Blob[] }).__recorded);
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });

test("captioning a session with a guest following, then submitting the recording", async ({ page, context, fakeService, open, stt, peer }) => {
  // The dashboard, the live page, a pause, a resume, an end and an upload: on a busy machine
  // longer than one test's time.
  test.slow();
  const sessionId = CAPTION_TASKS.london;
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await tapRecorder(page);
  await seedStoredSignIn(page, fakeService, "noteTaker");
  await open(page, "/notetaker-dashboard");
  const live = page.getByRole("table", { name: "Live caption sessions" });
  const row = live.getByRole("row").filter({ hasText: "Cell Biology Live Captions" });
  await row.getByRole("button", { name: "Copy guest link" }).click();
  await expect(row.getByRole("status")).toHaveText("Copied!");
  const link = await page.evaluate(() => navigator.clipboard.readText());
  expect(link).toBe(`${new URL(page.url()).origin}/join/${sessionId}`);
  await row.click();
  await expect(page).toHaveURL(new RegExp(`/captioner/${sessionId}$`));
  await expect(page.getByRole("heading", { name: "Cell Biology Live Captions" })).toBeVisible();
  await expect(page.getByTestId("details-line")).toHaveText("Cell Biology Live Captions · 14 Jan 2031, 14:00 – 15:15 GMT · BIO204 · Cell Biology");
  await expect(page.getByText("Synced")).toBeVisible();

  // The guest follows through the shared document, as the guest page does.
  const guest = await peer(sessionId);
  await guest.write((doc) => doc.getMap("guestRegistry").set("guest-1", { name: "Guest ABC", joinedAt: Date.now() }));
  const meta = () => guest.doc.getMap("sessionMeta").toJSON() as Record<string, unknown>;
  const captionText = () => guest.doc.getXmlFragment("default").toString();

  // Idle: a tag hotkey does nothing.
  await captions(page).click();
  await page.keyboard.press("Alt+M");
  await expect(captions(page)).not.toContainText("[music]");

  await page.getByRole("button", { name: "Start captioning" }).click();
  await expect(page.getByRole("button", { name: "Pause" })).toBeVisible();
  await expect(page.getByTestId("elapsed")).toHaveText(/^00:\d\d$/);
  // The page runs before its speech-to-text socket is open; captions can only come once it is.
  await expect.poll(() => stt.log().connections.some((connection) => connection.open)).toBe(true);
  expect(stt.inject({ send: { message_type: "partial_transcript", text: "Good morning every" } })).toBe(true);
  await expect.poll(() => meta()).toMatchObject({ partial: "Good morning every" });
  expect(stt.inject({ send: { message_type: "committed_transcript_with_timestamps", text: "Good morning everyone." } })).toBe(true);
  await expect(captions(page)).toHaveText("Good morning everyone.");
  await expect.poll(() => captionText()).toContain("Good morning everyone.");
  await expect.poll(() => meta()).toMatchObject({ partial: "" });
  await captions(page).click();
  await page.keyboard.press("Alt+M");
  await expect(captions(page).locator("p").last()).toHaveText("[music]");
  await expect(page.getByText("Guests viewing: 1")).toBeVisible();

  // Pausing keeps a pending partial line as its own paragraph.
  expect(stt.inject({ send: { message_type: "partial_transcript", text: "Today we look at" } })).toBe(true);
  await expect(page.locator('[data-slot="caption-partial"]')).toHaveText("Today we look at");
  await page.getByRole("button", { name: "Pause" }).click();
  await expect(captions(page).locator("p").last()).toHaveText("Today we look at");
  await expect(page.getByText("Captioning is paused. Guests can still read the captions so far.")).toBeVisible();
  const pausedAt = await page.getByTestId("elapsed").innerText();
  await page.keyboard.press("Alt+M");
  await expect(captions(page).locator("p").last()).toHaveText("Today we look at");

  // Leaving while not idle asks first.
  await page.evaluate(() => history.back());
  const leave = page.getByRole("dialog", { name: "Leave this session?" });
  await expect(leave).toBeVisible();
  await leave.getByRole("button", { name: "Stay" }).click();
  await expect(page).toHaveURL(new RegExp(`/captioner/${sessionId}$`));
  await expect(page.getByTestId("elapsed")).toHaveText(pausedAt);

  await page.getByRole("button", { name: "Resume" }).click();
  await expect(page.getByRole("button", { name: "Pause" })).toBeVisible();

  // Captioning the service ends by itself pauses the page as Pause does: the pending line stays.
  await expect.poll(() => stt.log().connections.filter((connection) => connection.open).map((connection) => connection.id)).toEqual([2]);
  expect(stt.inject({ send: { message_type: "partial_transcript", text: "Light reactions come" } })).toBe(true);
  await expect(page.locator('[data-slot="caption-partial"]')).toHaveText("Light reactions come");
  expect(stt.inject({ send: { message_type: "error", error: "Service overloaded" } })).toBe(true);
  await expect(page.getByText("Captioning is paused. Guests can still read the captions so far.")).toBeVisible();
  await expect(captions(page).locator("p").last()).toHaveText("Light reactions come");
  await expect(page.locator('[data-slot="caption-partial"]')).toHaveCount(0);
  await page.getByRole("button", { name: "Resume" }).click();
  await expect(page.getByRole("button", { name: "Pause" })).toBeVisible();
  await page.getByRole("button", { name: "End session" }).click();
  const end = page.getByRole("dialog", { name: "End session?" });
  await expect(end).toContainText("Submit your recording to Korrinth, or download a local copy. You can also continue captioning.");

  // The end reaches the guests before the upload starts.
  let endedBeforeUpload: boolean | null = null;
  await page.route("**/api/self/uploads", async (route) => {
    endedBeforeUpload ??= meta().sessionEnded === "true";
    await route.fallback();
  });
  await end.getByRole("button", { name: "Submit recording" }).click();
  await expect(page).toHaveURL(/\/notetaker-dashboard$/);
  expect(endedBeforeUpload).toBe(true);

  const created = fakeService.requests().filter((request) => request.method === "POST" && request.path === "/self/uploads");
  expect(created).toHaveLength(1);
  expect(created[0]!.body).toMatchObject({ type: "vt-instant-session" });
  const session = fakeService.state.sessions.find((item) => item.localSessionId === sessionId)!;
  expect(session.title).toBe("Cell Biology Live Captions");
  const upload = session.uploads[0]!;
  expect([upload.type, upload.status]).toEqual(["vt-instant-session", "upload-complete"]);
  const assembled = fakeService.parts.stats(upload.id).assembled!;
  expect(Array.from(assembled)).toEqual(await recordedBytes(page));
  expect(await page.evaluate(() => localStorage.getItem("vt-upload-recovery") ?? "")).not.toContain(`captioner-${sessionId}`);
});
