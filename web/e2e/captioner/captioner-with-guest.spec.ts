// The captioner's page and a guest's page both live: the speech-to-text socket's captions reach
// the captioner's page, which writes them into the shared document, and the guest, a visitor in
// a browser context of its own, follows them through the collaboration server.
import { CAPTION_TASKS } from "../../../testing/fake-service/features/sessions.ts";
import { seedStoredSignIn } from "../shell/support.ts";
import { expect, FAKE_MEDIA_LAUNCH, test } from "./captioner-fixtures.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

test("a guest's page follows the committed captions and the partial line of a live captioner's page", async ({ page, open, guestPage, fakeService, stt }) => {
  const sessionId = CAPTION_TASKS.london;
  await seedStoredSignIn(page, fakeService, "noteTaker");
  await open(page, `/captioner/${sessionId}`);
  await expect(page.getByText("Synced")).toBeVisible();
  const captionerText = page.locator('[data-testid="captioner-editor"] .ProseMirror');
  const captionerPartial = page.locator('[data-testid="captioner-editor"] [data-slot="caption-partial"]');

  const guest = await guestPage();
  await open(guest, `/join/${sessionId}`);
  await expect(guest.getByRole("heading", { name: "Cell Biology Live Captions" })).toBeVisible();
  await expect(guest.getByText("Connected", { exact: true })).toBeVisible();
  await expect(guest.getByTestId("viewers")).toHaveText("1 captioner · 1 guest viewing");
  await expect(page.getByText("Guests viewing: 1")).toBeVisible();
  const guestText = guest.getByTestId("guest-captions").locator(".ProseMirror");
  const guestPartial = guest.getByTestId("guest-captions").locator('[data-slot="caption-partial"]');

  await page.getByRole("button", { name: "Start captioning" }).click();
  await expect(page.getByRole("button", { name: "Pause" })).toBeVisible();
  // The page runs before its speech-to-text socket is open; captions can only come once it is.
  await expect.poll(() => stt.log().connections.some((connection) => connection.open)).toBe(true);
  expect(stt.inject({ send: { message_type: "partial_transcript", text: "Good morning every" } })).toBe(true);
  await expect(captionerPartial).toHaveText("Good morning every");
  await expect(guestPartial).toHaveText("Good morning every");

  expect(stt.inject({ send: { message_type: "committed_transcript_with_timestamps", text: "Good morning everyone." } })).toBe(true);
  await expect(captionerText).toHaveText("Good morning everyone.");
  await expect(guestText).toHaveText("Good morning everyone.");
  await expect(guestPartial).toHaveCount(0);

  // The next line is partial on both pages, under the committed text.
  expect(stt.inject({ send: { message_type: "partial_transcript", text: "Today we look at" } })).toBe(true);
  await expect(guestPartial).toHaveText("Today we look at");
  await expect(captionerPartial).toHaveText("Today we look at");
  await expect(guestText.locator("p")).toHaveText(["Good morning everyone."]);
});
