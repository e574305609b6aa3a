// Screenshots of the folder page and the unfolded sharing dialog, light and dark, wide and narrow.
import { test } from "../support/fixtures.ts";
import { expect, openAs, SEED_FOLDERS } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

for (const theme of ["light", "dark"] as const) {
  test(`the folder page and the sharing dialog in the ${theme} theme`, async ({ page, openApp, fakeService }, testInfo) => {
    test.slow(); // screenshots at three widths on a busy machine
    await page.emulateMedia({ colorScheme: theme });
    await page.setViewportSize({ width: 1280, height: 900 });
    await openAs(page, fakeService, openApp, "instructor", `/folder/${SEED_FOLDERS.sharedWithMany}`);
    await expect(page.getByRole("heading", { name: "Lecture Series (shared)" })).toBeVisible();
    await expect(page.getByRole("row", { name: "Series: Opening Lecture" })).toBeVisible();
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: testInfo.outputPath(`folder-${theme}-${width}.png`), fullPage: true });
    }
    await page.setViewportSize({ width: 1280, height: 900 });
    // By keyboard: the action bar's button opens the dialog with the focus in the search box.
    await page.getByRole("button", { name: "Manage folder collaborators" }).focus();
    await page.keyboard.press("Shift+Tab");
    await expect(page.getByRole("button", { name: "Manage folder sharing" })).toBeFocused();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Manage sharing" });
    await expect(dialog.getByRole("status").filter({ hasText: "Showing 20 of 45" })).toBeVisible();
    await expect(dialog).toHaveAttribute("data-unfold-stage", "3");
    await expect(page.getByRole("combobox", { name: "Search for users..." })).toBeFocused();
    await page.keyboard.press("ArrowDown");
    await expect(page.getByRole("listbox", { name: "User search results" })).toBeVisible();
    await page.keyboard.press("ArrowDown");
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: testInfo.outputPath(`share-${theme}-${width}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.goto(page.url().replace(/\/folder\/.*$/, "/shared-folders"));
    await expect(page.getByRole("row", { name: "Department Recordings folder" })).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath(`shared-folders-${theme}-1280.png`), fullPage: true });
  });
}
