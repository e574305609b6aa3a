// Screenshots for looking at, in both themes and three widths: the bookmarks panel in its six
// colours, a video with the extra-large overlay at the top, and a document with its overview open.
import { bookmarksData } from "../../../testing/fake-service/features/bookmarks.ts";
import { BOOKMARK_COLOURS } from "../../app/records/bookmark-colours.ts";
import { test } from "../support/fixtures.ts";
import { DOCUMENT_LOAD_MS } from "../support/timeouts.ts";
import { addMediaSession, expect, openSession, spacedWords } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const LAYOUT_KEY = "vt-session-viewer-layout-";

for (const theme of ["light", "dark"] as const) {
  test(`bookmarks, video and document panels in the ${theme} theme`, async ({ page, openApp, fakeService }, testInfo) => {
    test.slow();
    await page.emulateMedia({ colorScheme: theme });
    addMediaSession(fakeService, { id: "marks", words: spacedWords(30, 6) });
    bookmarksData(fakeService.state).byUpload.set(
      "marks-upload",
      BOOKMARK_COLOURS.map((color, index) => ({ id: `b-${color}`, uploadId: "marks-upload", timestamp: index * 4_000 + 500, wordIndex: index * 4, color, updatedAt: "2025-02-01T09:00:00.000Z" })),
    );
    addMediaSession(fakeService, { id: "film", kind: "video", file: "video.webm", durationMs: 20_000, words: spacedWords(20, 7) });
    addMediaSession(fakeService, { id: "slides", kind: "document", file: "three-pages.pdf", words: [] });
    await page.addInitScript((key) => {
      if (sessionStorage.getItem("vt-screens-layouts")) return;
      sessionStorage.setItem("vt-screens-layouts", "1");
      localStorage.setItem(`${key}audio`, JSON.stringify({ layout: { direction: "row", first: "bookmarks", second: "notes", splitPercentage: 40 }, dock: "bottom" }));
      localStorage.setItem(`${key}video`, JSON.stringify({ layout: { direction: "row", first: "video", second: "notes", splitPercentage: 60 }, dock: "bottom", captionFontSize: "xl", captionPosition: "top" }));
    }, LAYOUT_KEY);

    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 800 });
      await openSession(page, fakeService, openApp, "marks");
      if (width === 400) {
        // One panel fits: the bookmarks take the place of the notes.
        await page.getByRole("region", { name: "Playback bar" }).getByRole("button", { name: "Settings", exact: true }).click();
        await page.getByRole("menuitemcheckbox", { name: "Bookmarks" }).click();
        await page.keyboard.press("Escape");
      }
      await expect(page.locator("[data-slot='bookmark-item']")).toHaveCount(6);
      await page.mouse.move(0, 0);
      await page.screenshot({ path: testInfo.outputPath(`bookmarks-${theme}-${width}.png`) });

      await page.goto(new URL("/session/film", page.url()).href);
      await expect(page.locator(".vt-tile-body").first().or(page.getByRole("heading", { name: "All panels closed" }))).toBeVisible();
      // One panel fits: the video is picked unless the stored layout already shows it.
      if (width === 400 && (await page.locator("[data-slot='video-panel']").count()) === 0) {
        await page.getByRole("region", { name: "Playback bar" }).getByRole("button", { name: "Settings", exact: true }).click();
        await page.getByRole("menuitemcheckbox", { name: "Video" }).click();
        await page.keyboard.press("Escape");
      }
      await expect(page.locator("[data-slot='video-panel'] video")).toBeAttached();
      await page.keyboard.press("l");
      await expect(page.locator("[data-slot='caption-box']")).not.toHaveText("");
      await page.evaluate(() => (document.querySelector("[data-slot='video-panel'] video") as HTMLVideoElement).pause());
      await page.waitForTimeout(300);
      await page.screenshot({ path: testInfo.outputPath(`video-${theme}-${width}.png`) });

      await page.goto(new URL("/session/slides", page.url()).href);
      await expect(page.getByTestId("page-indicator")).toHaveText("1 / 3", { timeout: DOCUMENT_LOAD_MS });
      await page.getByRole("button", { name: "Page overview" }).click();
      await expect(page.getByRole("dialog", { name: "Page overview" }).locator(".react-pdf__Thumbnail canvas")).toHaveCount(3);
      await page.waitForTimeout(300);
      await page.screenshot({ path: testInfo.outputPath(`document-${theme}-${width}.png`) });
      await page.keyboard.press("Escape");
    }
  });
}
