// The bulk invite from the create dialog: the template read back, spreadsheets made at test time
// (.xlsx and .xls), a .csv and an oversized file, row errors, the invitation outcomes and the
// welcome e-mail states.
import { readFileSync } from "node:fs";
import { read, utils } from "@e965/xlsx";
import type { Locator, Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import { signInToHost } from "../session-files/support.ts";
import { expect, forceOutcomes, openAs, openShareableCreate, people, requestsTo, workbook } from "./support.ts";

async function openBulk(page: Page): Promise<{ create: Locator; bulk: Locator }> {
  const create = await openShareableCreate(page);
  await create.getByRole("button", { name: "Bulk upload" }).click();
  return { create, bulk: page.getByRole("dialog", { name: "Bulk invite users" }) };
}

const choose = (bulk: Locator, name: string, buffer: Buffer) =>
  bulk.getByLabel("Upload spreadsheet").setInputFiles({ name, mimeType: "application/octet-stream", buffer });

test("the template: VT_BulkInvite_Template.xlsx with the sheet Users, three headers and widths 16/16/28", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "instructor");
  const { bulk } = await openBulk(page);
  const [download] = await Promise.all([page.waitForEvent("download"), bulk.getByRole("button", { name: "Download template" }).click()]);
  expect(download.suggestedFilename()).toBe("VT_BulkInvite_Template.xlsx");
  const book = read(readFileSync(await download.path()), { cellStyles: true });
  expect(book.SheetNames).toEqual(["Users"]);
  expect(utils.sheet_to_json(book.Sheets.Users!, { header: 1 })).toEqual([["First Name", "Last Name", "Email Address"]]);
  expect(book.Sheets.Users!["!cols"]?.map((column) => column.wch)).toEqual([16, 16, 28]);
});

test.describe("in the desktop host", () => {
  test.use({ desktopHost: true });

  test("the template goes through the save dialog; a place outside the three folders gets its own toast", async ({ page, openApp, fakeService, host }) => {
    signInToHost(host!, fakeService, SEED_USERS.instructor.id);
    await openApp("/dashboard");
    const { bulk } = await openBulk(page);
    const saves = host!.files;
    saves.answerSaveDialogWith(saves.pathIn("Documents/VT_BulkInvite_Template.xlsx"));
    await bulk.getByRole("button", { name: "Download template" }).click();
    await expect.poll(() => saves.dialogCalls.length).toBe(1);
    expect(saves.dialogCalls[0]).toEqual({ defaultPath: "VT_BulkInvite_Template.xlsx", filters: [{ name: "XLSX", extensions: ["xlsx"] }] });
    await expect.poll(() => saves.read("Documents/VT_BulkInvite_Template.xlsx")?.length ?? 0).toBeGreaterThan(0);
    const book = read(saves.read("Documents/VT_BulkInvite_Template.xlsx")!);
    expect(utils.sheet_to_json(book.Sheets.Users!, { header: 1 })).toEqual([["First Name", "Last Name", "Email Address"]]);

    saves.answerSaveDialogWith("/tmp/vt-outside.xlsx");
    await bulk.getByRole("button", { name: "Download template" }).click();
    await expect(page.getByText("Couldn't save there — try Downloads, Documents, or Desktop.")).toBeVisible();
  });
});

test("files: 15 rows ready, 20 too many, a .csv and an oversized file refused, errors per row in an .xls", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "instructor");
  const { bulk } = await openBulk(page);
  const alert = bulk.getByRole("alert");

  await choose(bulk, "fifteen.xlsx", workbook(people(15)));
  await expect(bulk.getByText("15 users ready")).toBeVisible();
  await expect(bulk.getByRole("button", { name: "Send 15 invites" })).toBeEnabled();
  await bulk.getByRole("button", { name: "Cancel" }).click();

  await choose(bulk, "twenty.xlsx", workbook(people(20)));
  await expect(alert).toHaveText("You can invite up to 15 users at a time. Split the list into smaller files and upload them one at a time.");
  await choose(bulk, "people.csv", Buffer.from("First Name,Last Name,Email Address\nAda,Archer,ada@example.org\n"));
  await expect(alert).toHaveText("Could not read the file. Make sure it's a valid Excel file.");
  await choose(bulk, "empty.xlsx", workbook([]));
  await expect(alert).toHaveText("The file appears to be empty.");
  await choose(bulk, "huge.xlsx", Buffer.alloc(2 * 1024 * 1024 + 1, 0x41));
  await expect(alert).toHaveText("Could not read the file. Make sure it's a valid Excel file.");

  await choose(bulk, "rows.xls", workbook([["Lee", "One", "Lee@Example.org"], ["Lee", "Two", " lee@example.ORG "], ["", "Bob", "bob@"]], "biff8"));
  await expect(bulk.getByText("1 user ready")).toBeVisible();
  await expect(bulk.getByText("2 rows skipped")).toBeVisible();
  await expect(bulk.getByText("Rows with missing or invalid data will not be sent.")).toBeVisible();
  await expect(bulk.getByRole("img", { name: "Duplicate email in file" })).toHaveCount(1);
  await expect(bulk.getByRole("row").filter({ hasText: "lee@example.org" }).nth(1).getByRole("img")).toHaveAccessibleName("Duplicate email in file");
  await expect(bulk.getByRole("img", { name: "First name missing, Invalid email address" })).toBeVisible();
  await expect(bulk.getByRole("button", { name: "Send 1 invite" })).toBeEnabled();
  expect(requestsTo(fakeService, "POST", "/self/students/invite")).toEqual([]);
});

/** The elements inside that would scroll sideways: scroll containers whose content is wider than they are. */
const sidewaysScrollers = (within: Locator) =>
  within.evaluate((root) =>
    [root, ...root.querySelectorAll("*")]
      .filter((element) => ["auto", "scroll"].includes(getComputedStyle(element).overflowX) && element.scrollWidth > element.clientWidth + 1)
      .map((element) => element.getAttribute("data-slot") ?? element.tagName),
  );

test("at 400 px the preview and the outcome fit the window, their long values wrapped", async ({ page, openApp, fakeService }) => {
  await forceOutcomes(fakeService, { invites: { "cy@example.org": "already_in_org" } });
  await page.setViewportSize({ width: 400, height: 900 });
  await openAs(page, fakeService, openApp, "instructor");
  const { bulk } = await openBulk(page);
  const long = "person.number.one@a-rather-long-domain.example.org";
  await choose(bulk, "people.xlsx", workbook([["Bartholomew-Alexander", "Featherstonehaugh-Smythe", long], ["Cy", "C", "cy@example.org"], ["", "Bob", "bob@"]]));
  await expect(bulk.getByText("2 users ready")).toBeVisible();
  expect(await sidewaysScrollers(bulk)).toEqual([]);
  await expect(bulk.getByRole("row")).toHaveCount(4);
  await expect(bulk.getByRole("img", { name: "First name missing, Invalid email address" })).toBeVisible();
  await expect(bulk.getByRole("cell", { name: long })).toBeVisible();

  await bulk.getByRole("button", { name: "Send 2 invites" }).click();
  await expect(bulk.getByRole("heading", { name: "1 user invited successfully" })).toBeVisible();
  await expect(bulk.getByRole("row").filter({ hasText: "cy@example.org" })).toContainText("Already has an account — search to add");
  expect(await sidewaysScrollers(bulk)).toEqual([]);
});

test("2 invited and 1 failed: the outcome, Continue, and the invited people picked", async ({ page, openApp, fakeService }) => {
  await forceOutcomes(fakeService, { invites: { "c@example.org": "error" } });
  await openAs(page, fakeService, openApp, "instructor");
  const { create, bulk } = await openBulk(page);
  await choose(bulk, "three.xlsx", workbook([["Ann", "A", "a@example.org"], ["Ben", "B", "B@Example.org"], ["Cy", "C", "c@example.org"]]));
  await bulk.getByRole("button", { name: "Send 3 invites" }).click();
  await expect(bulk.getByRole("heading", { name: "2 users invited successfully" })).toBeFocused();
  await expect(bulk.getByText("2 users are not in the folder yet. Continue to add them.")).toBeVisible();
  await expect(bulk.getByRole("row").filter({ hasText: "c@example.org" })).toContainText("Failed");
  await expect(bulk.getByRole("alert")).toHaveCount(0);
  expect(requestsTo(fakeService, "POST", "/self/students/invite").map((entry) => entry.body)).toEqual([
    {
      students: [
        { email: "a@example.org", firstName: "Ann", lastName: "A" },
        { email: "b@example.org", firstName: "Ben", lastName: "B" },
        { email: "c@example.org", firstName: "Cy", lastName: "C" },
      ],
    },
  ]);
  await bulk.getByRole("button", { name: "Continue" }).click();
  await expect(bulk).toHaveCount(0);
  await expect(create.getByRole("heading", { name: "2 selected users" })).toBeVisible();
  await expect(create.getByRole("row", { name: /Ann A/ })).toBeVisible();
});

for (const [name, welcomeEmails, text] of [
  ["partial with 3 skipped", { status: "partial", skipped: 3 }, "3 students did not get a welcome email, so they cannot set a password yet. Contact support to get them resent."],
  ["failed", { status: "failed" }, "The welcome emails did not send. These accounts exist, but nobody has a link to set a password yet. Contact support to get them resent."],
  ["absent", "absent", null],
] as const) {
  test(`welcome e-mails ${name}`, async ({ page, openApp, fakeService }) => {
    await forceOutcomes(fakeService, { welcomeEmails });
    await openAs(page, fakeService, openApp, "instructor");
    const { bulk } = await openBulk(page);
    await choose(bulk, "one.xlsx", workbook([["Ann", "A", "ann@example.org"]]));
    await bulk.getByRole("button", { name: "Send 1 invite" }).click();
    await expect(bulk.getByRole("heading", { name: "1 user invited successfully" })).toBeVisible();
    if (text) await expect(bulk.getByText(text)).toBeVisible();
    else await expect(bulk.getByText(/welcome email/)).toHaveCount(0);
  });
}
