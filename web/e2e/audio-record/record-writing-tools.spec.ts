// The writing tools over a selection in the record page's notes: only the AI tools (no add to
// notes, no bookmark), and an accepted proofread replaces the selection.
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { notes, toolbar } from "../session-ai/support.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

test("writing tools on the notes while recording; a proofread accepted replaces the selection", async ({ page, openApp, fakeService }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/record");
  const controls = page.getByRole("toolbar", { name: "Recording controls" });
  await expect(controls.getByRole("button", { name: "Start recording" })).toBeEnabled({ timeout: FIRST_PAINT_MS });
  await page.keyboard.press("Space");
  await expect(controls.getByRole("button", { name: "Pause recording" })).toBeEnabled();

  await notes(page).click();
  await page.keyboard.type("teh cell divides");
  await page.keyboard.press("Shift+Home");
  await expect(toolbar(page)).toBeVisible();
  for (const name of ["Simplify", "Writing tools", "Copy"]) await expect(toolbar(page).getByRole("button", { name, exact: true })).toBeVisible();
  await expect(toolbar(page).getByRole("button")).toHaveCount(3);

  await toolbar(page).getByRole("button", { name: "Writing tools" }).click();
  const menu = page.locator("[data-slot='writing-tools']");
  await menu.getByRole("menuitem", { name: /Proofread/ }).click();
  await expect(menu).toContainText("The cell divides.");
  await menu.getByRole("button", { name: "Accept" }).click();
  await expect(menu).toHaveCount(0);
  await expect(notes(page)).toHaveText("The cell divides.");

  // One word also offers a definition.
  await page.keyboard.press("End");
  await page.keyboard.press("Control+Shift+ArrowLeft");
  await expect(toolbar(page).getByRole("button", { name: "Define" })).toBeVisible();
});

for (const theme of ["light", "dark"] as const) {
  test(`the selection toolbar over the record page's notes in the ${theme} theme`, async ({ page, openApp, fakeService }, testInfo) => {
    test.slow(); // screenshots at several widths on a busy machine
    await page.emulateMedia({ colorScheme: theme });
    await seedStoredSignIn(page, fakeService, "student");
    await page.setViewportSize({ width: 1280, height: 800 });
    await openApp("/record");
    await expect(page.getByRole("toolbar", { name: "Recording controls" }).getByRole("button", { name: "Start recording" })).toBeEnabled({ timeout: FIRST_PAINT_MS });
    await notes(page).click();
    await page.keyboard.type("Mitochondria make most of the cell's energy");
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 800 });
      // Focused, not clicked: the toolbar of the last width may lie over the text.
      await notes(page).focus();
      await page.keyboard.press("End");
      await page.keyboard.press("Shift+Home");
      await expect(toolbar(page)).toBeVisible();
      await page.screenshot({ path: testInfo.outputPath(`record-writing-tools-${theme}-${width}.png`) });
    }
  });
}
