// Screenshots of the dashboard (wide and 450 px), the unfolded create dialog, a bulk preview
// with errors and its outcome, light and dark, at 1280, 800 and 400 px.
import { test } from "../support/fixtures.ts";
import { expect, numbered, openAs, openShareableCreate, pick, workbook } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

for (const theme of ["light", "dark"] as const) {
  test(`the dashboard and its dialogs in the ${theme} theme`, async ({ page, openApp, fakeService }, testInfo) => {
    test.slow(); // screenshots at several widths on a busy machine
    await page.emulateMedia({ colorScheme: theme });
    await page.setViewportSize({ width: 1280, height: 900 });
    await openAs(page, fakeService, openApp, "instructor");
    await expect(page.getByRole("heading", { name: "Welcome, Ivy!" })).toBeVisible();
    await expect(page.getByRole("row", { name: "Lecture Drafts folder" })).toBeVisible();
    for (const width of [1280, 800, 451, 450, 400]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: testInfo.outputPath(`dashboard-${theme}-${width}.png`), fullPage: true });
    }
    await page.setViewportSize({ width: 1280, height: 900 });
    const create = await openShareableCreate(page);
    await create.getByRole("textbox", { name: /Folder name/ }).fill("Seminar series");
    await pick(page, 57);
    await pick(page, 58);
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: testInfo.outputPath(`create-${theme}-${width}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 900 });
    await create.getByRole("button", { name: "Bulk upload" }).click();
    const bulk = page.getByRole("dialog", { name: "Bulk invite users" });
    await page.screenshot({ path: testInfo.outputPath(`bulk-upload-${theme}-1280.png`) });
    const rows = [["Lee", "One", "Lee@Example.org"], ["Lee", "Two", " lee@example.ORG "], ["", "Bob", "bob@"], ...numbered("Person", 4).map((spec, index) => [spec.title, "Long-Surname-Here", `person.number.${index}@a-rather-long-domain.example.org`])];
    await bulk.getByLabel("Upload spreadsheet").setInputFiles({ name: "people.xlsx", mimeType: "application/octet-stream", buffer: workbook(rows) });
    await expect(bulk.getByText("5 users ready")).toBeVisible();
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: testInfo.outputPath(`bulk-preview-${theme}-${width}.png`) });
    }
    await bulk.getByRole("button", { name: "Send 5 invites" }).click();
    await expect(bulk.getByRole("heading", { name: "5 users invited successfully" })).toBeVisible();
    for (const width of [400, 800, 1280]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: testInfo.outputPath(`bulk-results-${theme}-${width}.png`) });
    }
  });
}
