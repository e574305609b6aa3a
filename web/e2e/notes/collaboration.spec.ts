// Notes shared through a real collaboration server: convergence, carets, going offline and back.
import { expect, indicator, noteText, surface, test } from "./notes-fixtures.ts";

test.describe("shared notes", () => {
  test("two pages on one room converge and show each other's caret by name", async ({ context, page, openNotes }) => {
    const other = await context.newPage();
    await openNotes(page, { name: "Ada" });
    await openNotes(other, { name: "Bruno" });
    await expect(indicator(page)).toHaveText("Synced");
    await expect(indicator(other)).toHaveText("Synced");

    await surface(page).click();
    await page.keyboard.type("Hello from Ada.");
    await expect(surface(other)).toContainText("Hello from Ada.");
    await surface(other).click();
    await other.keyboard.press("End");
    await other.keyboard.type(" Bruno here.");
    await expect.poll(() => noteText(page)).toBe("Hello from Ada. Bruno here.");

    await expect(page.locator(".collaboration-carets__label")).toHaveText("Bruno");
    await expect(other.locator(".collaboration-carets__label")).toHaveText("Ada");
  });

  test("offline edits survive closing the editor and reach the other page once the server is back", async ({ context, page, openNotes, collab }) => {
    test.slow(); // the provider's reconnect delay grows while the server is away
    const other = await context.newPage();
    await openNotes(page);
    await openNotes(other);
    await expect(indicator(page)).toHaveText("Synced");
    await expect(indicator(other)).toHaveText("Synced");

    await collab.current.stop();
    await expect(indicator(page)).toHaveText("Offline");
    await indicator(page).hover();
    await expect(page.getByRole("tooltip").or(page.locator('[data-slot="tooltip-content"]')).first()).toContainText("Not connected - changes saved locally");

    await surface(page).click();
    await page.keyboard.type("Typed while offline.");
    await page.getByRole("button", { name: "Close editor" }).click();
    await expect(surface(page)).toHaveCount(0);
    await page.getByRole("button", { name: "Open editor" }).click();
    await expect(surface(page)).toHaveText("Typed while offline.");

    collab.current = await collab.current.restart();
    await expect(indicator(page)).toHaveText("Synced", { timeout: 60_000 });
    await expect(surface(other)).toHaveText("Typed while offline.", { timeout: 60_000 });
  });

  test("a wrong token leaves the editor working on its own copy", async ({ page, openNotes }) => {
    await openNotes(page, { token: "not-the-token" });
    await surface(page).click();
    await page.keyboard.type("Still editable.");
    await expect(surface(page)).toHaveText("Still editable.");
    await expect(indicator(page)).toHaveText("Offline");
  });

  test("without a collaboration server the editor edits locally, with no indicator", async ({ page, openNotes }) => {
    await openNotes(page, { collaborative: false, content: "<p>Local <strong>notes</strong></p>" });
    await expect(surface(page)).toHaveText("Local notes");
    await surface(page).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" and more");
    await expect(surface(page)).toHaveText("Local notes and more");
    await expect(indicator(page)).toHaveCount(0);
  });
});
