// The captioner's pages take the whole window (no sidebar, no narrow-window top bar), while the
// note-taker dashboard keeps the app's frame; screenshots of the live, review, guest and dashboard
// pages, light and dark, at 1280, 800 and 400 px.
import type { Page, TestInfo } from "@playwright/test";
import { CAPTION_TASKS } from "../../../testing/fake-service/features/sessions.ts";
import { seedStoredSignIn } from "../shell/support.ts";
import { expect, FAKE_MEDIA_LAUNCH, test } from "./captioner-fixtures.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

const WIDTHS = [1280, 800, 400] as const;

async function shoot(page: Page, testInfo: TestInfo, name: string, eachWidth?: () => Promise<void>): Promise<void> {
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 800 });
    await eachWidth?.();
    await page.screenshot({ path: testInfo.outputPath(`${name}-${width}.png`) });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** The page's first element sits in the window's top left corner and spans the whole width. */
async function expectWholeWindow(page: Page): Promise<void> {
  await expect(page.getByRole("complementary", { name: "Main navigation" })).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Toggle navigation" })).toHaveCount(0);
  const box = await page.locator('[data-slot="content-box"]').boundingBox();
  const width = page.viewportSize()!.width;
  expect(box && [box.x, box.y, Math.round(box.width)]).toEqual([0, 0, width]);
}

for (const theme of ["light", "dark"] as const) {
  test(`the captioner pages fill the window, the dashboard keeps its frame (${theme})`, async ({ page, open, fakeService }, testInfo) => {
    test.slow(); // four pages at three widths on a busy machine
    await page.emulateMedia({ colorScheme: theme });
    await page.setViewportSize({ width: 1280, height: 800 });
    await seedStoredSignIn(page, fakeService, "noteTaker");

    await open(page, "/notetaker-dashboard");
    await expect(page.getByRole("table", { name: "Live caption sessions" }).getByText("Cell Biology Live Captions")).toBeVisible();
    await expect(page.getByRole("complementary", { name: "Main navigation" })).toBeVisible();
    await shoot(page, testInfo, `notetaker-dashboard-${theme}`);

    await page.getByRole("row").filter({ hasText: "Cell Biology Live Captions" }).click();
    await expect(page.getByRole("heading", { name: "Cell Biology Live Captions" })).toBeVisible();
    await expect(page.getByText("Loading microphones...")).toHaveCount(0);
    await shoot(page, testInfo, `captioner-${theme}`, () => expectWholeWindow(page));

    await open(page, `/captioner/${CAPTION_TASKS.submitted}/review`);
    await expect(page.getByRole("heading", { name: "Genetics Live Captions", level: 1 })).toBeVisible();
    await shoot(page, testInfo, `captioner-review-${theme}`, () => expectWholeWindow(page));

    // Back on the dashboard the frame returns.
    await page.getByRole("button", { name: "Back to dashboard" }).first().click();
    await expect(page).toHaveURL(/\/notetaker-dashboard$/);
    await expect(page.getByRole("complementary", { name: "Main navigation" })).toBeVisible();

    await open(page, `/join/${CAPTION_TASKS.london}`);
    await expect(page.getByTestId("details-line")).toHaveText("14 Jan 2031, 14:00 – 15:15 GMT · BIO204 · Cell Biology");
    await shoot(page, testInfo, `guest-caption-${theme}`);
  });
}
