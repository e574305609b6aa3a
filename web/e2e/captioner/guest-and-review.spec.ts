// The public guest page against a captioner played by a document peer, the review page of a
// submitted live session, and the captioner page's refusals (microphone errors, an ended booking).
import type { Page } from "@playwright/test";
import { CAPTION_TASKS } from "../../../testing/fake-service/features/sessions.ts";
import { seedStoredSignIn } from "../shell/support.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";
import { expect, FAKE_MEDIA_LAUNCH, test } from "./captioner-fixtures.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

test("a guest follows the captions, counts viewers and unread messages, and loses the input when the session ends", async ({ page, open, peer, fakeService }) => {
  const sessionId = CAPTION_TASKS.london;
  const captioner = await peer(sessionId);
  await captioner.write((doc) => doc.getMap("guestRegistry").set("other-guest", { name: "Guest XYZ", joinedAt: Date.now() }));
  await open(page, `/join/${sessionId}`);
  await expect(page.getByRole("heading", { name: "Cell Biology Live Captions" })).toBeVisible();
  await expect(page.getByTestId("details-line")).toHaveText("14 Jan 2031, 14:00 – 15:15 GMT · BIO204 · Cell Biology");
  await expect(page.getByText("Connected", { exact: true })).toBeVisible();
  // A heartbeat the connected page sees move: one written before it synced may be older than the
  // presence window by the time a busy machine has drawn the page.
  await captioner.write((doc) => doc.getMap("sessionMeta").set("captionerLastSeen", String(Date.now())));
  await expect(page.getByText("Vantrel — Live Captions")).toBeVisible();
  await expect(page.getByTestId("viewers")).toHaveText("1 captioner · 2 guests viewing");
  const info = fakeService.requests().find((request) => request.path === `/sessions/${sessionId}/notetaker-info`);
  expect(info?.authorization).toBeNull();

  await captioner.write((doc) => doc.getMap("sessionMeta").set("partial", "Welcome back"));
  await expect(page.locator('[data-slot="caption-partial"]')).toHaveText("Welcome back");

  // Fourteen replies while the chat is closed show as 9+.
  const uuid = await page.evaluate(() => sessionStorage.getItem("vt-guest-uuid"));
  await captioner.write((doc) => {
    const channel = doc.getArray(`chat:${uuid}`);
    for (let index = 0; index < 14; index += 1) channel.push([{ id: `m${index}`, senderRole: "captioner", senderName: "Captioner", text: `Reply ${index}`, timestamp: Date.now() + index }]);
  });
  await expect(page.getByTestId("chat-unread")).toHaveText("9+");
  await page.getByRole("button", { name: "Chat with the captioner" }).click();
  await expect(page.getByTestId("chat-unread")).toHaveCount(0);
  const panel = page.getByRole("complementary", { name: "Chat with the captioner" });
  await expect(panel.getByText("Reply 13")).toBeVisible();
  await panel.getByRole("button", { name: "Change your name" }).click();
  const name = panel.getByRole("textbox", { name: "Change your name" });
  await expect(name).toHaveAttribute("maxlength", "30");
  await name.fill("Ada");
  await name.press("Enter");
  const message = panel.getByRole("textbox", { name: "Type a message..." });
  await expect(message).toHaveAttribute("maxlength", "500");
  await message.fill("Could you repeat that?");
  await message.press("Enter");
  await expect.poll(() => (captioner.doc.getMap("chatRegistry").toJSON() as Record<string, { name: string }>)[uuid!]?.name).toBe("Ada");

  await captioner.write((doc) => doc.getMap("sessionMeta").set("sessionEnded", "true"));
  await expect(panel.getByText("Session has ended")).toBeVisible();
  await expect(message).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Download the captions" })).toBeEnabled();

  // A session without a booking: the details request is refused and nothing renews a sign-in.
  await open(page, "/join/0f0e0d0c-0b0a-4909-8807-060504030201");
  await expect(page.getByRole("heading", { name: "Live captions" })).toBeVisible();
  expect(fakeService.requests().filter((request) => request.path.startsWith("/auth"))).toEqual([]);
  await open(page, "/join/not-a-session");
  await expect(page.getByText("Not Found")).toBeVisible();
});

const failMicrophone = (page: Page, name: string) =>
  page.evaluate((errorName) => {
    navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException("refused", errorName));
  }, name);

test("the captioner page refuses a failing microphone and an ended booking with captions; a submitted session opens its review", async ({ page, open, peer, fakeService }) => {
  await seedStoredSignIn(page, fakeService, "noteTaker");
  await open(page, `/captioner/${CAPTION_TASKS.unknownZone}`);
  await expect(page.getByRole("heading", { name: "Live captioning" })).toBeVisible();
  const start = page.getByRole("button", { name: "Start captioning" });
  // The first microphone look can take a while on a busy machine.
  await expect(page.getByText("Loading microphones...")).toHaveCount(0, { timeout: FIRST_PAINT_MS });
  for (const [name, text] of [
    ["NotFoundError", "No microphone found. Connect one and try again."],
    ["NotReadableError", "Your microphone is in use or unavailable."],
    ["NotAllowedError", "Microphone access was denied. Allow it in your settings to record."],
  ] as const) {
    await failMicrophone(page, name);
    await start.click();
    await expect(page.getByText(text)).toBeVisible();
    await expect(start).toBeVisible();
  }

  // The booking ended long ago: with captions in the document Start is refused.
  await open(page, `/captioner/${CAPTION_TASKS.nextDay}`);
  await expect(page.getByTestId("details-line")).toHaveText("Evening Astronomy · 20 Jan 2025, 22:30 – 21 Jan 2025, 00:30 GMT · BIO204 · Cell Biology");
  const editor = page.locator('[data-testid="captioner-editor"] .ProseMirror');
  await editor.click();
  await page.keyboard.type("Earlier captions");
  await page.reload();
  await expect(editor).toHaveText("Earlier captions");
  const refused = page.getByRole("button", { name: "Start captioning" });
  await expect(refused).toHaveAttribute("aria-disabled", "true");
  await expect(refused).toHaveAccessibleDescription("Cannot start — the scheduled time for this session has passed");
  await refused.dispatchEvent("click");
  await expect(page.getByRole("button", { name: "Pause" })).toHaveCount(0);

  // The submitted session goes straight to its review, with every guest's chat in time order.
  const finished = await peer(CAPTION_TASKS.submitted);
  await finished.write((doc) => {
    doc.getMap("chatRegistry").set("g1", { name: "Guest ONE", firstMessageAt: 1 });
    doc.getMap("chatRegistry").set("g2", { name: "Guest TWO", firstMessageAt: 2 });
    const say = (uuid: string, id: string, senderRole: string, senderName: string, text: string, timestamp: number) => doc.getArray(`chat:${uuid}`).push([{ id, senderRole, senderName, text, timestamp }]);
    say("g1", "a", "guest", "Guest ONE", "First question", 1_000);
    say("g2", "b", "guest", "Guest TWO", "Second question", 2_000);
    say("g1", "c", "captioner", "Captioner", "An answer", 3_000);
  });
  await open(page, `/captioner/${CAPTION_TASKS.submitted}`);
  await expect(page).toHaveURL(new RegExp(`/captioner/${CAPTION_TASKS.submitted}/review$`));
  await expect(page.getByRole("heading", { name: "Genetics Live Captions", level: 1 })).toBeVisible();
  await expect(page.getByText("Live caption", { exact: true })).toBeVisible();
  await page.getByRole("button", { name: "Play" }).click();
  await expect(page.getByTestId("review-time")).not.toHaveText(/^0:00 \//);
  // The waveform spans the whole recording (its duration is in milliseconds, as the player's).
  const lasts = Number((await page.getByTestId("review-time").textContent())!.split("/")[1]!.trim().split(":").reduce((total, part) => total * 60 + Number(part), 0));
  await expect(page.getByRole("slider", { name: "Audio waveform, click to seek" })).toHaveAttribute("aria-valuemax", String(lasts));
  await expect(page.locator(".ProseMirror")).toHaveAttribute("contenteditable", "false");
  const chat = page.getByTestId("review-chat").getByRole("listitem");
  await expect(chat).toHaveText(["Guest ONEFirst question", "Guest TWOSecond question", "You → Guest ONEAn answer"]);
  await page.getByRole("button", { name: "Guest TWO" }).click();
  await expect(chat).toHaveText(["Guest TWOSecond question"]);

  await open(page, "/captioner/0f0e0d0c-0b0a-4909-8807-060504030201/review");
  await expect(page.getByText("Could not load session")).toBeVisible();
  await page.getByRole("button", { name: "Back to dashboard" }).click();
  await expect(page).toHaveURL(/\/notetaker-dashboard$/);
});
