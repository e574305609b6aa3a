// The tiling view on its fixture page of stand-in tiles: a dragged tile moves, a resize that
// would squeeze a tile under 258 px snaps back, panels toggle by keyboard, and both themes draw.
import type { Page } from "@playwright/test";
import { expect, test } from "../support/fixtures.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

declare global {
  interface Window {
    /** The fixture page's layout state (session/layout/fixture/layout-fixture.tsx). */
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    __vtLayout?: { mosaicLayout: any };
  }
}

const PAGE = "/e2e/session/layout.html";
const layoutOf = (page: Page) => page.evaluate(() => window.__vtLayout!.mosaicLayout);
const tile = (page: Page, title: string) => page.locator(".mosaic-window").filter({ has: page.locator(".mosaic-window-title", { hasText: title }) });

async function open(page: Page, openApp: (path: string) => Promise<unknown>, width = 1280, query = "") {
  await page.setViewportSize({ width, height: 800 });
  await openApp(`${PAGE}${query}`);
  await expect(page.getByRole("heading", { name: "Layout" })).toBeVisible();
}

test("a tile dragged onto another's left edge moves there", async ({ page, openApp }) => {
  test.slow(); // a drag is many input events; slow on a busy machine
  await open(page, openApp);
  expect(await layoutOf(page)).toEqual({ direction: "row", first: "transcript", second: "notes", splitPercentage: 50 });
  const notesBar = tile(page, "Personal Notes").locator(".mosaic-window-toolbar");
  const transcript = tile(page, "Transcript");
  const target = (await transcript.boundingBox())!;
  const source = (await notesBar.boundingBox())!;
  await page.mouse.move(source.x + source.width / 2, source.y + source.height / 2);
  await page.mouse.down();
  await page.mouse.move(source.x + source.width / 2 - 40, source.y + 40, { steps: 5 });
  // The drag has begun once the drop targets are laid out.
  await expect(page.locator(".drop-target-container.-dragging").first()).toBeAttached({ timeout: 20_000 });
  await page.mouse.move(target.x + 15, target.y + target.height / 2, { steps: 10 });
  await expect(async () => {
    await page.mouse.move(target.x + 12 + Math.random() * 4, target.y + target.height / 2);
    await expect(transcript.locator(".drop-target.left.drop-target-hover")).toHaveCount(1, { timeout: 1_000 });
  }).toPass({ timeout: 30_000 });
  await page.mouse.up();
  await expect.poll(async () => JSON.stringify(await layoutOf(page)), { timeout: 20_000 }).toContain('"children":["notes","transcript"]');
  const [notesBox, transcriptBox] = [await tile(page, "Personal Notes").boundingBox(), await tile(page, "Transcript").boundingBox()];
  expect(notesBox!.x).toBeLessThan(transcriptBox!.x);
});

test("a resize that would make a tile narrower than 258 px snaps back", async ({ page, openApp }) => {
  await open(page, openApp);
  const area = (await page.getByTestId("tiling-area").boundingBox())!;
  const split = page.locator(".mosaic-split.-row").first();
  const handle = (await split.boundingBox())!;
  const y = handle.y + handle.height / 2;
  await page.mouse.move(handle.x + handle.width / 2, y);
  await page.mouse.down();
  // First a resize that keeps both tiles wide enough, then on past the limit.
  await page.mouse.move(area.x + area.width * 0.6, y, { steps: 5 });
  await page.mouse.move(area.x + area.width - 120, y, { steps: 10 });
  await page.mouse.up();
  const notes = (await tile(page, "Personal Notes").boundingBox())!;
  expect(notes.width).toBeGreaterThanOrEqual(258 - 10);
  const share = await page.evaluate(() => {
    const layout = window.__vtLayout!.mosaicLayout as { splitPercentages?: number[]; splitPercentage?: number };
    return layout.splitPercentages?.[0] ?? layout.splitPercentage;
  });
  expect(share).toBeGreaterThan(55);
  expect((area.width * (100 - share!)) / 100).toBeGreaterThanOrEqual(258);
});

test("panels toggle from the keyboard and a narrow window keeps one", async ({ page, openApp }) => {
  await open(page, openApp);
  await page.getByRole("button", { name: "Bookmarks" }).focus();
  await page.keyboard.press("Enter");
  await expect(tile(page, "Bookmarks")).toBeVisible();
  await expect(page.getByRole("button", { name: "Bookmarks" })).toHaveAttribute("aria-pressed", "true");
  await page.keyboard.press("Tab");
  await expect(page.getByRole("button", { name: "Study Assistant" })).toBeFocused();
  await page.setViewportSize({ width: 420, height: 800 });
  await expect(page.locator(".mosaic-window")).toHaveCount(1);
  await expect(tile(page, "Transcript")).toBeVisible();
});

for (const theme of ["light", "dark"] as const) {
  test(`draws the tiles in the ${theme} theme`, async ({ page, openApp }, testInfo) => {
    for (const width of [1280, 800, 400]) {
      await open(page, openApp, width, theme === "dark" ? "?theme=dark" : "");
      await expect(page.locator(".mosaic-window").first()).toBeVisible();
      await page.screenshot({ path: testInfo.outputPath(`layout-${theme}-${width}.png`) });
    }
  });
}
