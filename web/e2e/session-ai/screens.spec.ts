// Screenshots for looking at, in both themes and three widths: the selection toolbar over the
// transcript, the define and simplify dialogs, the Read menu and the reading-voice chooser.
import { aiTextSettings } from "../../../testing/fake-service/features/ai-text.ts";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, spacedWords } from "../session-page/support.ts";
import { selectWords, toolbar } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

for (const theme of ["light", "dark"] as const) {
  test(`the AI tools and reading-voice screens in the ${theme} theme`, async ({ page, openApp, fakeService }, testInfo) => {
    test.slow();
    addMediaSession(fakeService, { id: "ai-screens", title: "Cell biology: mitosis", words: spacedWords(40) });
    aiTextSettings(fakeService.state).answerText = "Cells copy what they hold, then split into two new cells that are the same.";
    await page.emulateMedia({ colorScheme: theme });
    const shot = (name: string, width: number) => page.screenshot({ path: testInfo.outputPath(`${name}-${theme}-${width}.png`), animations: "disabled" });
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 800 });
      await openSession(page, fakeService, openApp, "ai-screens");

      await selectWords(page, 6, 6);
      await expect(toolbar(page).getByRole("button", { name: "Define" })).toBeVisible();
      await page.mouse.move(0, 0);
      await shot("toolbar", width);

      await toolbar(page).getByRole("button", { name: "Define" }).click();
      const dialog = page.getByRole("dialog");
      await expect(dialog.locator("li")).toHaveCount(3);
      await shot("define-dialog", width);
      await page.keyboard.press("Escape");
      await expect(dialog).toHaveCount(0);

      await selectWords(page, 10, 14);
      await toolbar(page).getByRole("button", { name: "Simplify" }).click();
      await expect(dialog.getByTestId("ai-result-status")).toHaveText("Result ready");
      await shot("simplify-dialog", width);
      await page.keyboard.press("Escape");
      await expect(dialog).toHaveCount(0);

      // The selection and its toolbar go first, so that the menu is seen alone.
      await page.evaluate(() => window.getSelection()?.removeAllRanges());
      await expect(toolbar(page)).toHaveCount(0);
      const read = page.locator(".mosaic-window").filter({ has: page.locator(".vt-tile-body[data-panel='transcript']") }).getByRole("button", { name: "Read", exact: true });
      await read.click();
      const menu = page.locator("[data-slot='read-menu']");
      await expect(menu.getByRole("button", { name: "Change" })).toBeVisible();
      await shot("read-menu", width);

      await menu.getByRole("button", { name: "Change" }).click();
      const chooser = page.getByRole("dialog", { name: "Choose a reading voice" });
      await expect(chooser.getByRole("option", { selected: true })).toContainText("Original recording");
      await shot("voice-chooser", width);
      await page.keyboard.press("Escape");
      await expect(chooser).toHaveCount(0);
    }
  });
}
