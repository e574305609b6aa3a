// The selection toolbar on the session page: what each surface offers, its place and keyboard
// use, the define and simplify dialog, the writing-tools menu, and adding to the notes.
import type { Page } from "@playwright/test";
import { aiTextSettings } from "../../../testing/fake-service/features/ai-text.ts";
import { bookmarksData } from "../../../testing/fake-service/features/bookmarks.ts";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, spacedWords } from "../session-page/support.ts";
import { notes, selectAllOf, selectWords, toolbar } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const selectedText = (page: Page) => page.evaluate(() => window.getSelection()?.toString() ?? "");

test.describe.configure({ timeout: 120_000 });

test("transcript: one word shows Define, two do not; the place, add to notes, simplify streaming and a definition's copy; none in the bookmarks panel", async ({ page, openApp, fakeService, context }, testInfo) => {
  test.slow();
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  addMediaSession(fakeService, { id: "ai-transcript", words: spacedWords(40) });
  bookmarksData(fakeService.state).byUpload.set("ai-transcript-upload", [{ id: "b1", uploadId: "ai-transcript-upload", timestamp: 3000, wordIndex: 3, color: "blue", updatedAt: "2025-02-01T09:00:00.000Z" }]);
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, "ai-transcript");

  await selectWords(page, 6, 6);
  await expect(toolbar(page)).toBeVisible();
  for (const name of ["Define", "Simplify", "Copy", "Add to Notes", "Add bookmark"]) await expect(toolbar(page).getByRole("button", { name, exact: true })).toBeVisible();
  await expect(toolbar(page).getByRole("button", { name: "Writing tools" })).toHaveCount(0);
  // 44 px above the selection, centred on it unless that would come closer than 8 px to the viewer's left.
  const place = await page.evaluate(() => {
    const selection = window.getSelection()!.getRangeAt(0).getBoundingClientRect();
    const bar = document.querySelector("[data-slot='selection-toolbar']")!.getBoundingClientRect();
    const viewer = document.querySelector("[data-slot='session-viewer']")!.getBoundingClientRect();
    const centred = selection.left + selection.width / 2 - bar.width / 2 - viewer.left;
    return { above: selection.top - bar.top, left: bar.left - viewer.left, expected: Math.max(8, centred) };
  });
  expect(place.above).toBeCloseTo(44, 0);
  expect(place.left).toBeCloseTo(place.expected, 0);

  await selectWords(page, 6, 7);
  await expect(toolbar(page).getByRole("button", { name: "Simplify" })).toBeVisible();
  await expect(toolbar(page).getByRole("button", { name: "Define" })).toHaveCount(0);
  // Pressing the mouse on the toolbar (not on a button) keeps the selection.
  const frame = (await toolbar(page).boundingBox())!;
  await page.mouse.move(frame.x + 2, frame.y + frame.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  expect(await selectedText(page)).toBe("word6 word7");
  await page.screenshot({ path: testInfo.outputPath("toolbar-transcript-light.png") });

  await toolbar(page).getByRole("button", { name: "Add to Notes" }).click();
  await expect(page.getByText("Added to notes")).toHaveCount(1);
  await expect(notes(page).locator("p").last()).toHaveText("word6 word7");
  // Adding focuses the notes (on a later frame); the next selection comes after that.
  await expect(notes(page)).toBeFocused();
  // The selection went with the add, and the toolbar 200 ms later.
  await expect(toolbar(page)).toHaveCount(0);

  // Simplify streams into the dialog, then offers Accept, which adds to the notes.
  Object.assign(aiTextSettings(fakeService.state), { answerText: "Cells split in two. ".repeat(20).trim(), chunkSize: 10, intervalMs: 10 });
  await selectWords(page, 10, 14);
  await toolbar(page).getByRole("button", { name: "Simplify" }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog.getByTestId("ai-result-status")).toHaveText("Result ready");
  await expect(dialog.locator("[data-slot='ai-result-text']")).toHaveText("Cells split in two. ".repeat(20).trim());
  expect(fakeService.requests().map((request) => request.url)).toContain("/self/openai/simplify?stream=true");
  await dialog.getByRole("button", { name: "Accept" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(notes(page).locator("p").last()).toHaveText("Cells split in two. ".repeat(20).trim());
  await expect(notes(page)).toBeFocused();

  // Define: the dialog lists the senses; Copy gives the class, an empty line and the list.
  await selectWords(page, 20, 20);
  await toolbar(page).getByRole("button", { name: "Define" }).click();
  await expect(dialog.getByRole("heading", { name: "word20" })).toBeVisible();
  await expect(dialog.locator("li")).toHaveText(["The first sense of word20.", "A second sense of word20.", "A rarer sense of word20."]);
  await dialog.getByRole("button", { name: "Copy" }).click();
  await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe("noun\n\n1. The first sense of word20.\n2. A second sense of word20.\n3. A rarer sense of word20.");
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);

  // A failing simplify says so once and closes the dialog.
  fakeService.addFault({ path: "/self/openai/simplify", status: 500, times: 1 });
  await selectWords(page, 22, 23);
  await toolbar(page).getByRole("button", { name: "Simplify" }).click();
  await expect(page.getByText("AI request failed. Please try again.")).toBeVisible();
  await expect(dialog).toHaveCount(0);

  // The bookmarks panel is no surface.
  await page.getByRole("region", { name: "Playback bar" }).getByRole("button", { name: "Settings", exact: true }).click();
  await page.getByRole("menuitemcheckbox", { name: "Bookmarks" }).click();
  await page.keyboard.press("Escape");
  await page.evaluate(() => window.getSelection()?.removeAllRanges());
  await expect(toolbar(page)).toHaveCount(0);
  await selectAllOf(page.getByRole("region", { name: "Bookmarks panel" }).locator("[data-slot='bookmark-item']").first());
  expect(await selectedText(page)).not.toBe("");
  await page.waitForTimeout(300);
  await expect(toolbar(page)).toHaveCount(0);
});

test("personal notes: Writing tools and no Add to notes; the keyboard; a proofread accepted replaces the selection; closing aborts", async ({ page, openApp, fakeService }, testInfo) => {
  test.slow();
  addMediaSession(fakeService, { id: "ai-notes", words: spacedWords(10) });
  await page.emulateMedia({ colorScheme: "dark" });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, "ai-notes");
  await notes(page).click();
  await page.keyboard.type("teh cell divides");
  await page.keyboard.press("Shift+Home");
  await expect(toolbar(page)).toBeVisible();
  await expect(toolbar(page).getByRole("button", { name: "Writing tools" })).toBeVisible();
  await expect(toolbar(page).getByRole("button", { name: "Add to Notes" })).toHaveCount(0);
  await expect(toolbar(page).getByRole("button", { name: "Define" })).toHaveCount(0);

  // Ctrl+Backslash into the toolbar; Tab and the arrows wrap; Escape goes back to the notes.
  await page.keyboard.press("Control+Backslash");
  const names = ["Simplify", "Writing tools", "Copy", "Add bookmark"];
  await expect(toolbar(page).getByRole("button", { name: names[0] })).toBeFocused();
  await page.keyboard.press("Shift+Tab");
  await expect(toolbar(page).getByRole("button", { name: names[3] })).toBeFocused();
  await page.keyboard.press("ArrowRight");
  await expect(toolbar(page).getByRole("button", { name: names[0] })).toBeFocused();
  await page.keyboard.press("Tab");
  await expect(toolbar(page).getByRole("button", { name: names[1] })).toBeFocused();
  await page.keyboard.press("ArrowLeft");
  await expect(toolbar(page).getByRole("button", { name: names[0] })).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(toolbar(page)).toHaveCount(0);
  await expect(notes(page)).toBeFocused();

  // A slow proofread closed half way is dropped without a message.
  await page.keyboard.press("End");
  await page.keyboard.press("Shift+Home");
  Object.assign(aiTextSettings(fakeService.state), { chunkSize: 1, intervalMs: 200 });
  await toolbar(page).getByRole("button", { name: "Writing tools" }).click();
  const menu = page.locator("[data-slot='writing-tools']");
  await expect(menu.getByRole("menuitem")).toHaveText(["ProofreadCheck grammar and spelling", "Shorter", "Longer", "Clearer", "More formal", "More casual"]);
  await page.screenshot({ path: testInfo.outputPath("writing-tools-dark.png") });
  await menu.getByRole("menuitem", { name: /Proofread/ }).click();
  await expect(menu.getByText("Proofreading...")).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(menu).toHaveCount(0);
  await expect(page.getByText("AI request failed. Please try again.")).toHaveCount(0);

  Object.assign(aiTextSettings(fakeService.state), { chunkSize: 4, intervalMs: 10 });
  await page.keyboard.press("End");
  await page.keyboard.press("Shift+Home");
  await toolbar(page).getByRole("button", { name: "Writing tools" }).click();
  await menu.getByRole("menuitem", { name: /Proofread/ }).click();
  await expect(menu.getByRole("button", { name: "Accept" })).toBeVisible();
  await expect(menu).toContainText("The cell divides.");
  await menu.getByRole("button", { name: "Accept" }).click();
  await expect(menu).toHaveCount(0);
  await expect(notes(page)).toHaveText("The cell divides.");
  await expect(page.getByText("Added to notes")).toHaveCount(0);
});

test("document: both Writing tools and Add to notes; a casual rewrite accepted there is added to the notes as literal text", async ({ page, openApp, fakeService }) => {
  test.slow();
  addMediaSession(fakeService, { id: "ai-document", kind: "document", file: "three-pages.pdf", words: [] });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, "ai-document");
  const text = page.locator("[data-slot='document-scroller'] .react-pdf__Page .textLayer span").filter({ hasText: "Page 1 of 3" }).first();
  await expect(text).toBeVisible();
  await selectAllOf(text);
  await expect(toolbar(page)).toBeVisible();
  await expect(toolbar(page).getByRole("button", { name: "Writing tools" })).toBeVisible();
  await expect(toolbar(page).getByRole("button", { name: "Add to Notes" })).toBeVisible();
  // No bookmarks for a document session.
  await expect(toolbar(page).getByRole("button", { name: "Add bookmark" })).toHaveCount(0);

  aiTextSettings(fakeService.state).answerText = "<i>x</i> casually";
  await toolbar(page).getByRole("button", { name: "Writing tools" }).click();
  const menu = page.locator("[data-slot='writing-tools']");
  await menu.getByRole("menuitem", { name: "More casual" }).click();
  await menu.getByRole("button", { name: "Accept" }).click();
  await expect(page.getByText("Added to notes")).toHaveCount(1);
  await expect(notes(page).locator("p").last()).toHaveText("<i>x</i> casually");
  await expect(notes(page).locator("i")).toHaveCount(0);
  expect(fakeService.requests().map((request) => request.url)).toContain("/self/openai/casual?stream=true");
});
