// Reading voices on the session page: the chooser, generating a voice with a pending read (the
// page's clock moved on by hand), the video tile and the bar while a voice is in use, the Read
// menu's prompt, and reading notes or a selection aloud.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, spacedWords } from "../session-page/support.ts";
import { selectAllOf, toolbar } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.describe.configure({ timeout: 90_000 });

const tile = (page: Page, panel: string) => page.locator(".mosaic-window").filter({ has: page.locator(`.vt-tile-body[data-panel='${panel}']`) });
const readButton = (page: Page) => tile(page, "transcript").getByRole("button", { name: /^(Read|Generating voice…)$/ });
const transcriptTile = (page: Page) => page.locator(".vt-tile-body[data-panel='transcript']");

/** Records every media element the page plays, with its address. */
async function recordPlays(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const played: HTMLMediaElement[] = [];
    (window as { __played?: HTMLMediaElement[] }).__played = played;
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
      if (!played.includes(this)) played.push(this);
      return play.call(this);
    };
  });
}
const played = (page: Page) => page.evaluate(() => ((window as { __played?: HTMLMediaElement[] }).__played ?? []).map((media) => ({ src: media.src, paused: media.paused, time: media.currentTime })));

test("choosing a voice that is not made yet: generating, the video tile gone, a pending read from 0, then back to the original", async ({ page, openApp, fakeService }, testInfo) => {
  addMediaSession(fakeService, { id: "voices", kind: "video", words: spacedWords(20) });
  await recordPlays(page);
  await page.clock.install();
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, "voices");
  await expect(page.locator(".vt-tile-body[data-panel='video']")).toHaveCount(1);

  await readButton(page).click();
  const menu = page.locator("[data-slot='read-menu']");
  await expect(menu.getByText("Voice: Original audio")).toBeVisible();
  await menu.getByRole("button", { name: "Change" }).click();
  const chooser = page.getByRole("dialog", { name: "Choose a reading voice" });
  await expect(chooser.getByText("Voices available in English (US)")).toBeVisible();
  await expect(chooser.getByRole("option", { selected: true })).toContainText("Original recording");
  await expect(chooser.getByRole("option", { selected: true })).toContainText("Default");
  await chooser.getByRole("button", { name: "Select voice: Ava" }).click();
  await page.screenshot({ path: testInfo.outputPath("chooser-light.png") });
  await chooser.getByRole("button", { name: "Use Ava" }).click();
  await expect(chooser).toHaveCount(0);
  await expect(readButton(page)).toBeFocused();

  // Generating: the video tile goes, the transport waits, the bar names the voice.
  await expect(readButton(page)).toHaveAccessibleName("Generating voice…");
  await expect(page.locator(".vt-tile-body[data-panel='video']")).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Skip back 10s" })).toBeDisabled();
  await expect(page.locator("[data-slot='reading-voice-badge']")).toHaveText("Reading transcript · Ava");
  await readButton(page).click();
  await menu.getByRole("menuitem", { name: "Read whole transcript" }).click();
  await expect(menu).toHaveCount(0);

  // The version appears on the third poll, 5 s apart.
  const versionRequests = () => fakeService.requests().filter((request) => request.path === "/self/uploads/voices-upload/voices/voice-ava").length;
  await expect.poll(versionRequests).toBe(1);
  for (const count of [2, 3, 4]) {
    await page.clock.fastForward(5_000);
    await expect.poll(versionRequests).toBe(count);
  }
  await expect(readButton(page)).toHaveAccessibleName("Read");
  await expect(page.getByRole("button", { name: "Skip back 10s" })).toBeEnabled();
  expect(fakeService.requests().some((request) => /^\/self\/voices\/voice-version-\d+\/get-presigned-url$/.test(request.path))).toBe(true);
  // The pending read plays the voice's audio from the start; the transcript has its words.
  await expect.poll(async () => (await played(page)).filter((media) => media.src.includes("voice-version") && !media.paused).length).toBe(1);
  expect((await played(page)).find((media) => media.src.includes("voice-version"))!.time).toBeLessThan(3);
  await expect(transcriptTile(page)).toContainText("Today we look at how cells divide.");
  await expect(page.locator(".vt-tile-body[data-panel='video']")).toHaveCount(0);

  await readButton(page).click();
  await expect(menu.getByText("Voice: Ava")).toBeVisible();
  await expect(menu.getByTestId("reading-voice-status")).toHaveText("Ready to read");
  await menu.getByRole("button", { name: "Switch to original audio" }).click();
  await expect(page.locator(".vt-tile-body[data-panel='video']")).toHaveCount(1);
  await expect(page.locator("[data-slot='reading-voice-badge']")).toHaveCount(0);
  await expect(transcriptTile(page)).toContainText("word0");
});

test("a voice not made yet turns the Read menu into its prompt", async ({ page, openApp, fakeService }, testInfo) => {
  addMediaSession(fakeService, { id: "prompt", words: spacedWords(10) });
  await page.addInitScript(() => localStorage.setItem("vt-reading-voice", JSON.stringify({ state: { voiceByLanguage: { "en-US": "voice-leo" } }, version: 1 })));
  await page.emulateMedia({ colorScheme: "dark" });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, "prompt");
  await readButton(page).click();
  const menu = page.locator("[data-slot='read-menu']");
  await expect(menu.getByTestId("reading-voice-status")).toHaveText("Not generated yet");
  await menu.getByRole("menuitem", { name: "Read from current position" }).click();
  const prompt = page.locator("[data-slot='read-prompt']");
  await expect(prompt).toContainText("This recording hasn't been read in Leo yet.");
  await expect(prompt.getByRole("menuitem")).toHaveText(["Generate Leo reading", "Continue with original audio", "Choose a voice for this transcript"]);
  await page.screenshot({ path: testInfo.outputPath("read-prompt-dark.png") });
  await page.keyboard.press("Escape");
  await readButton(page).click();
  await expect(page.locator("[data-slot='read-prompt']")).toHaveCount(0);
});

test("reading aloud: empty notes, no voice, too long, then speech as a data URL, a second reading stopping the first", async ({ page, openApp, fakeService }) => {
  const long = Array.from({ length: 100 }, (_, index) => ({ text: `${"x".repeat(50)}${index}`, start: index, end: index + 0.9, speaker_id: "speaker_0" }));
  addMediaSession(fakeService, { id: "aloud", words: [...spacedWords(10), ...long.map((word, index) => ({ ...word, start: 10 + index, end: 10.9 + index }))] });
  await recordPlays(page);
  await page.setViewportSize({ width: 1280, height: 800 });
  const onlyDefault = fakeService.addFault({ path: "/self/uploads/aloud-upload/voices/list", status: 200, body: { status: "success", data: { voices: [{ voiceId: "default", name: "Original recording", status: "ready" }] } } });
  await openSession(page, fakeService, openApp, "aloud");
  const notesRead = tile(page, "notes").getByRole("button", { name: "Read", exact: true });
  await notesRead.click();
  await expect(page.getByText("No notes to read yet.")).toBeVisible();
  await page.locator(".vt-tile-body[data-panel='notes'] .tiptap").click();
  await page.keyboard.type("Cells divide.");
  await notesRead.click();
  await expect(page.getByText("No reading voice is available for this yet. Try again in a moment.")).toBeVisible();
  fakeService.removeFault(onlyDefault.id);

  // 100 words of 52 characters and more: over the limit.
  await page.evaluate(() => {
    const spans = document.querySelectorAll(".vt-tile-body[data-panel='transcript'] span[id]");
    const range = document.createRange();
    range.setStartBefore(spans[10]!);
    range.setEndAfter(spans[spans.length - 1]!);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
  });
  const toolbar = page.getByRole("toolbar", { name: "Text selection toolbar" });
  await toolbar.getByRole("button", { name: "Read" }).click();
  await expect(page.getByText("That is too long to read aloud (max 5000 characters). Try selecting less.")).toBeVisible();

  await notesRead.click();
  const pill = page.locator("[data-slot='read-aloud-player']");
  await expect(pill).toContainText("Reading notes");
  await expect(pill).toContainText("Ava");
  await expect(pill.getByRole("button", { name: "Pause" })).toBeVisible();
  expect(fakeService.requests().find((request) => request.path === "/self/voices/tts")?.body).toEqual({ text: "Cells divide.", voiceId: "voice-ava" });
  await expect.poll(async () => (await played(page)).map((media) => media.src.slice(0, 23))).toEqual(["data:audio/mpeg;base64,"]);

  await page.evaluate(() => {
    const span = document.querySelector(".vt-tile-body[data-panel='transcript'] span[id$='-3']")!;
    const range = document.createRange();
    range.selectNodeContents(span);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
  });
  await toolbar.getByRole("button", { name: "Read" }).click();
  await expect(pill).toContainText("Reading selection");
  await expect.poll(async () => (await played(page)).map((media) => media.paused)).toEqual([true, false]);
  await pill.getByRole("button", { name: "Close" }).click();
  await expect(pill).toHaveCount(0);
});

/** Holds the requests whose path ends with `suffix` until `release` is called. */
async function holdRequests(page: Page, suffix: string): Promise<{ release(): void }> {
  let release!: () => void;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route((url) => url.pathname.endsWith(suffix), async (route) => {
    await released;
    await route.continue().catch(() => undefined);
  });
  return { release };
}

test("a document session reads notes and a selection aloud with its document's voices, the notes' Read busy meanwhile", async ({ page, openApp, fakeService }, testInfo) => {
  test.slow();
  addMediaSession(fakeService, { id: "aloud-doc", kind: "document", file: "three-pages.pdf", words: [] });
  const listPath = "/self/uploads/aloud-doc-upload/voices/list";
  const listRequests = () => fakeService.requests().filter((request) => request.path === listPath).length;
  // At first the document has no voice of its own, so reading has to look again.
  const onlyDefault = fakeService.addFault({ path: listPath, status: 200, body: { status: "success", data: { voices: [{ voiceId: "default", name: "Original recording", status: "ready" }] } } });
  await recordPlays(page);
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, "aloud-doc");
  await expect.poll(listRequests).toBe(1);
  fakeService.removeFault(onlyDefault.id);
  const list = await holdRequests(page, "/voices/list");
  const speech = await holdRequests(page, "/self/voices/tts");

  await page.locator(".vt-tile-body[data-panel='notes'] .tiptap").click();
  await page.keyboard.type("Page one says hello.");
  const notesRead = tile(page, "notes").getByRole("button", { name: "Read", exact: true });
  const pill = page.locator("[data-slot='read-aloud-player']");
  await notesRead.click();
  // Looking for a voice: busy, no player yet.
  await expect(notesRead).toHaveAttribute("aria-busy", "true");
  await expect(notesRead).toBeDisabled();
  await expect(pill).toHaveCount(0);
  list.release();
  // Waiting for the speech: the player loads, the button stays busy.
  await expect(pill).toContainText("Reading notes");
  await expect(pill).toContainText("Ava");
  await expect(pill.getByRole("button", { name: "Play" })).toBeDisabled();
  await expect(notesRead).toHaveAttribute("aria-busy", "true");
  await page.screenshot({ path: testInfo.outputPath("notes-read-busy.png") });
  speech.release();
  await expect(pill.getByRole("button", { name: "Pause" })).toBeVisible();
  await expect(notesRead).toBeEnabled();
  await expect(notesRead).not.toHaveAttribute("aria-busy");
  expect(listRequests()).toBe(2);
  expect(fakeService.requests().some((request) => request.path.endsWith("/voices/list") && request.path !== listPath)).toBe(false);
  expect(fakeService.requests().find((request) => request.path === "/self/voices/tts")?.body).toEqual({ text: "Page one says hello.", voiceId: "voice-ava" });
  await expect.poll(async () => (await played(page)).map((media) => media.src.slice(0, 23))).toEqual(["data:audio/mpeg;base64,"]);

  // A selection in the document is read with the same voice, and stops the notes.
  const text = page.locator("[data-slot='document-scroller'] .react-pdf__Page .textLayer span").filter({ hasText: "Page 1 of 3" }).first();
  await expect(text).toBeVisible();
  await selectAllOf(text);
  await toolbar(page).getByRole("button", { name: "Read" }).click();
  await expect(pill).toContainText("Reading selection");
  await expect.poll(async () => (await played(page)).map((media) => media.paused)).toEqual([true, false]);
  expect(fakeService.requests().filter((request) => request.path === "/self/voices/tts").at(-1)?.body).toMatchObject({ voiceId: "voice-ava" });
});
