// Bookmarks on the session page: adding from the bar, the panel's items and menu, rollbacks with
// the service's faults, markers on the waveform, and a view-only session.
import type { Page } from "@playwright/test";
import { bookmarksData, type FakeBookmark } from "../../../testing/fake-service/features/bookmarks.ts";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { LECTURE_SECONDS } from "../../../testing/media/index.ts";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, spacedWords, STUDENT, timeText, type Word } from "./support.ts";

const AT = "2025-02-01T09:00:00.000Z";

async function openBookmarks(page: Page): Promise<void> {
  await page.getByRole("region", { name: "Playback bar" }).getByRole("button", { name: "Settings", exact: true }).click();
  await page.getByRole("menuitemcheckbox", { name: "Bookmarks" }).click();
  await page.keyboard.press("Escape");
  await expect(page.getByRole("region", { name: "Bookmarks panel" })).toBeVisible();
}

const panel = (page: Page) => page.getByRole("region", { name: "Bookmarks panel" });
const items = (page: Page) => panel(page).locator("[data-slot='bookmark-item']");
const times = (page: Page) => items(page).locator("[data-slot='bookmark-seek'] > span:first-child").allTextContents();

function seedBookmarks(fakeService: FakeService, uploadId: string, list: Omit<FakeBookmark, "uploadId">[]): void {
  bookmarksData(fakeService.state).byUpload.set(uploadId, list.map((item) => ({ ...item, uploadId })));
}

test("adding at 1:00 and then at 0:30 lists the second first, says \"Bookmark added\" at once, and marks the waveform", async ({ page, openApp, fakeService }) => {
  test.slow();
  addMediaSession(fakeService, { id: "adding", file: "lecture.m4a", durationMs: LECTURE_SECONDS * 1000, words: spacedWords(LECTURE_SECONDS) });
  await openSession(page, fakeService, openApp, "adding");
  await openBookmarks(page);
  await expect(panel(page).getByText("No bookmarks yet. Add one during playback.")).toBeVisible();

  await expect(timeText(page)).toHaveText("0:00 / 1:30");
  for (let step = 0; step < 6; step += 1) await page.keyboard.press("l");
  await expect(timeText(page)).toHaveText("1:00 / 1:30");
  fakeService.addFault({ method: "POST", path: "/self/uploads/adding-upload/bookmarks", delayMs: 1_500, times: 1 });
  await page.getByRole("button", { name: "Add bookmark" }).first().click();
  // Shown before the service has answered.
  await expect(page.getByText("Bookmark added")).toBeVisible();
  await expect(items(page)).toHaveCount(1);
  for (let step = 0; step < 3; step += 1) await page.keyboard.press("j");
  await expect(timeText(page)).toHaveText("0:30 / 1:30");
  await page.getByRole("button", { name: "Add bookmark" }).first().click();
  await expect.poll(() => times(page)).toEqual(["0:30", "1:00"]);
  await expect.poll(() => bookmarksData(fakeService.state).byUpload.get("adding-upload")?.map((item) => [item.timestamp, item.wordIndex])).toEqual([[30_000, 30], [60_000, 60]]);
  const posted = fakeService.requests().filter((request) => request.method === "POST").map((request) => request.body);
  // The log is in the order of the answers, and the first one was held back.
  expect(posted).toHaveLength(2);
  expect(posted).toEqual(expect.arrayContaining([{ timestamp: 60_000, wordIndex: 60 }, { timestamp: 30_000, wordIndex: 30 }]));

  // The waveform marks both, in their colours.
  await page.getByRole("button", { name: "Waveform" }).click();
  const regions = page.locator("[data-slot='waveform'] [part~='region']");
  await expect(regions).toHaveCount(2, { timeout: 30_000 });
  const blue = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--color-bookmark-blue").trim());
  expect(blue).not.toBe("");
  const marker = await regions.first().evaluate((element) => ({ left: (element as HTMLElement).style.left, background: (element as HTMLElement).style.backgroundColor }));
  expect(marker.background).toContain("color-mix");
  expect(Number.parseFloat(marker.left)).toBeCloseTo((30 / LECTURE_SECONDS) * 100, 0);
});

test("a failed create takes back only its own item and says something went wrong", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "failing", words: spacedWords(30) });
  seedBookmarks(fakeService, "failing-upload", [{ id: "kept", timestamp: 20_000, wordIndex: 20, color: "red", updatedAt: AT }]);
  await openSession(page, fakeService, openApp, "failing");
  await openBookmarks(page);
  fakeService.addFault({ method: "POST", path: "/self/uploads/failing-upload/bookmarks", status: 500, delayMs: 1_500, times: 1 });
  await page.getByRole("button", { name: "Add bookmark" }).first().click();
  await expect(page.getByText("Bookmark added")).toBeVisible();
  await expect.poll(() => times(page)).toEqual(["0:00", "0:20"]);
  await expect(page.getByText("Something went wrong")).toBeVisible();
  await expect.poll(() => times(page)).toEqual(["0:20"]);
});

const sentence = (length: number, start: number): Word[] => {
  // Two words whose joined text is `length` characters and ends the sentence.
  const first = "a".repeat(length - 6);
  return [
    { text: first, start, end: start + 0.5 },
    { text: "done.", start: start + 1, end: start + 1.5 },
  ];
};

test("the panel: Enter seeks to the word, 41 characters get \"Show more\", a bad date shows \"—\", copy and add to notes", async ({ page, openApp, fakeService, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const words = [...sentence(40, 0), ...sentence(41, 4), { text: "<b>bold</b>", start: 8, end: 8.5 }, { text: "&", start: 9, end: 9.5 }, { text: "tags.", start: 10, end: 10.5 }];
  addMediaSession(fakeService, { id: "panel", words });
  seedBookmarks(fakeService, "panel-upload", [
    { id: "forty", timestamp: 1_300, wordIndex: 1, color: "green", updatedAt: AT },
    { id: "forty-one", timestamp: 4_000, wordIndex: null, color: "orange", updatedAt: "not a date" },
    { id: "markup", timestamp: 8_000, wordIndex: 5, color: "purple", updatedAt: AT },
  ]);
  await openSession(page, fakeService, openApp, "panel");
  await openBookmarks(page);
  await expect(items(page)).toHaveCount(3);
  await expect(items(page).nth(0).getByRole("button", { name: "Show more" })).toHaveCount(0);
  await expect(items(page).nth(1).getByRole("button", { name: "Show more" })).toBeVisible();
  await items(page).nth(1).getByRole("button", { name: "Show more" }).click();
  await expect(items(page).nth(1).getByRole("button", { name: "Show less" })).toBeVisible();
  await expect(items(page).nth(1).locator("[data-slot='bookmark-updated']")).toHaveText("—");
  await expect(items(page).nth(0)).toHaveCSS("border-left-width", "3px");

  // Enter on the first item seeks to its word's start (word 1 starts at 1 s).
  await items(page).nth(0).locator("[data-slot='bookmark-seek']").focus();
  await page.keyboard.press("Enter");
  await expect(timeText(page)).toHaveText(/^0:01 \//);

  // The menu never seeks.
  const markup = items(page).nth(2);
  await markup.getByRole("button", { name: "Bookmark options" }).click();
  await page.getByRole("menuitem", { name: "Copy" }).click();
  await expect(page.getByText("Copied to clipboard")).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("<b>bold</b> & tags.");
  await expect(timeText(page)).toHaveText(/^0:01 \//);

  await markup.getByRole("button", { name: "Bookmark options" }).click();
  await page.getByRole("menuitem", { name: "Add to Notes" }).click();
  await expect(page.getByText("Added to notes")).toBeVisible();
  const notes = page.locator(".vt-tile-body[data-panel='notes'] .tiptap");
  await expect(notes.locator("p").last()).toHaveText("<b>bold</b> & tags.");
  await expect(notes.locator("b")).toHaveCount(0);
});

test("recolour and remove, with rollbacks of a failed delete and a failed recolour", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "changes", words: spacedWords(30) });
  seedBookmarks(fakeService, "changes-upload", [
    { id: "one", timestamp: 5_000, wordIndex: 5, color: "red", updatedAt: AT },
    { id: "two", timestamp: 10_000, wordIndex: 10, color: "blue", updatedAt: AT },
  ]);
  await openSession(page, fakeService, openApp, "changes");
  await openBookmarks(page);

  // By keyboard: the options menu, the swatches, Enter.
  await items(page).nth(0).getByRole("button", { name: "Bookmark options" }).focus();
  await page.keyboard.press("Enter");
  await page.getByRole("menuitem", { name: "Yellow" }).focus();
  await page.keyboard.press("Enter");
  await expect(items(page).nth(0)).toHaveAttribute("data-colour", "yellow");
  await expect.poll(() => bookmarksData(fakeService.state).byUpload.get("changes-upload")![0]!.color).toBe("yellow");

  fakeService.addFault({ method: "PUT", path: "/self/uploads/changes-upload/bookmarks/two", status: 500, times: 1 });
  await items(page).nth(1).getByRole("button", { name: "Bookmark options" }).click();
  await page.getByRole("menuitem", { name: "Purple" }).click();
  await expect(page.getByText("Something went wrong")).toBeVisible();
  await expect(items(page).nth(1)).toHaveAttribute("data-colour", "blue");

  fakeService.addFault({ method: "DELETE", path: "/self/uploads/changes-upload/bookmarks/one", status: 500, delayMs: 800, times: 1 });
  await items(page).nth(0).getByRole("button", { name: "Bookmark options" }).click();
  await page.getByRole("menuitem", { name: "Remove bookmark" }).click();
  await expect.poll(() => times(page)).toEqual(["0:10"]);
  // Made while the delete is on its way: it stays when the delete is undone.
  await page.getByRole("button", { name: "Add bookmark" }).first().click();
  await expect.poll(() => times(page)).toEqual(["0:00", "0:05", "0:10"]);
  await expect(items(page).nth(1)).toHaveAttribute("data-colour", "yellow");

  await items(page).nth(2).getByRole("button", { name: "Bookmark options" }).click();
  await page.getByRole("menuitem", { name: "Remove bookmark" }).click();
  await expect.poll(() => times(page)).toEqual(["0:00", "0:05"]);
  await expect.poll(() => bookmarksData(fakeService.state).byUpload.get("changes-upload")!.map((item) => item.id)).not.toContain("two");
});

test("a view-only session lists bookmarks without adding, recolouring or removing", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "viewonly", userId: STUDENT.id, isShared: true, words: spacedWords(30) });
  seedBookmarks(fakeService, "viewonly-upload", [{ id: "seen", timestamp: 3_000, wordIndex: 3, color: "green", updatedAt: AT }]);
  await openSession(page, fakeService, openApp, "viewonly", "instructor@vantrel.test");
  await expect(page.getByText("View only")).toBeVisible();
  await openBookmarks(page);
  await expect(items(page)).toHaveCount(1);
  await expect(page.getByRole("button", { name: "Add bookmark" })).toHaveCount(0);
  await items(page).getByRole("button", { name: "Bookmark options" }).click();
  await expect(page.getByRole("menuitem", { name: "Copy" })).toBeVisible();
  await expect(page.getByRole("menuitem", { name: "Remove bookmark" })).toHaveCount(0);
  await expect(page.getByRole("menuitem", { name: "Red" })).toHaveCount(0);
});
