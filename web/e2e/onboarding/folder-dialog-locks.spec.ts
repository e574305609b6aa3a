// The dashboard's new-folder dialog while the tour holds it: Create does nothing, neither Cancel
// nor a press outside closes it, and only the tour does (its Next on the dialog's step
// or its end); with the tour over the same dialog creates and closes as usual.
import type { Page } from "@playwright/test";
import { requestsTo, studentLibrary } from "../dashboard/support.ts";
import { expect, openSignedIn, test } from "../settings/support.ts";

const card = (page: Page) => page.locator('[data-slot="tour-card"]');
const mark = (page: Page, name: string) => page.locator(`[data-tour='${name}']`);
const folderDialog = (page: Page) => page.getByRole("dialog", { name: "Create new folder" });
const folderCreations = (fakeService: Parameters<typeof requestsTo>[0]) => requestsTo(fakeService, "POST", "/self/folders");

/** The main tour at its "Organize with folders" step, and the dialog opened from the card it points at. */
async function openThroughTour(page: Page) {
  await page.evaluate(() => window.__vtApp.onboarding.setState({ running: true, stepIndex: 18, moduleRoute: null }));
  await expect(card(page).getByRole("heading")).toHaveText("Organize with folders");
  await mark(page, "new-folder-button").click();
  await expect(folderDialog(page)).toBeVisible();
  // The dialog's opening moves the tour on.
  await expect(card(page).getByRole("heading")).toHaveText("Create a folder");
}

test("while the tour runs the new-folder dialog neither creates nor closes by the user; the tour closes it", async ({ page, fakeService, openHarness }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  studentLibrary(fakeService, [], ["Biology"]);
  await openSignedIn(page, fakeService, openHarness);
  // The section shows before its folders arrive; the tour's steps count the folders.
  await expect(page.getByRole("region", { name: "My folders (1)" })).toBeVisible();

  await openThroughTour(page);
  const dialog = folderDialog(page);
  const name = dialog.getByRole("textbox", { name: /Folder name/ });
  await name.fill("Chemistry");
  const create = dialog.getByRole("button", { name: "Create" });
  await expect(create).toHaveAttribute("aria-disabled", "true");
  // The spotlight takes presses on the dialog, so the keyboard is how anyone reaches its buttons.
  for (const attempt of [() => create.press("Enter"), () => name.press("Enter"), () => mark(page, "folder-dialog-cancel").press("Enter"), () => mark(page, "folder-dialog-cancel").press("Space"), () => page.mouse.click(5, 790)]) {
    await attempt();
    await expect(dialog).toBeVisible();
    await expect(card(page).getByRole("heading")).toHaveText("Create a folder");
  }
  await expect(name).toHaveValue("Chemistry");

  // Next on the dialog's step closes it, unsaved, and the tour goes on.
  await card(page).getByRole("button", { name: "Next" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(card(page).getByRole("heading")).toHaveText("Open Settings");
  expect(await page.evaluate(() => window.__vtApp.onboarding.getState().lastEventName)).toBe("folder-dialog-closed");

  // Ending the tour closes a dialog it still holds.
  await openThroughTour(page);
  await card(page).getByRole("button", { name: "Skip tour" }).click();
  await expect(card(page)).toHaveCount(0);
  await expect(dialog).toHaveCount(0);

  // Escape ends the tour as a close does, and so closes the dialog too.
  await page.evaluate(() => window.__vtApp.onboarding.getState().reset());
  await expect(card(page)).toBeVisible();
  await openThroughTour(page);
  await page.keyboard.press("Escape");
  await expect(card(page)).toHaveCount(0);
  await expect(dialog).toHaveCount(0);
  expect(folderCreations(fakeService)).toEqual([]);

  // With the tour over, the same dialog creates, and Cancel closes it.
  await mark(page, "new-folder-button").click();
  await name.fill("Chemistry");
  await expect(create).not.toHaveAttribute("aria-disabled");
  await create.click();
  await expect(page.getByText("Folder created")).toBeVisible();
  await expect(dialog).toHaveCount(0);
  expect(folderCreations(fakeService)).toHaveLength(1);
  await mark(page, "new-folder-button").click();
  await mark(page, "folder-dialog-cancel").click();
  await expect(dialog).toHaveCount(0);
});
