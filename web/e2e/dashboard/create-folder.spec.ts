// Creating folders from the dashboard and the sidebar: people picked at once and the outcomes of
// their grants, the questions before people are dropped, and the 50-character name.
import { test } from "../support/fixtures.ts";
import { expect, forceOutcomes, openAs, openShareableCreate, orgPersonId, personName, pick, requestsTo } from "./support.ts";

// Members 57 to 59 have no access to any seeded folder.
const [ISLA, JON] = [57, 58];
const grantRequests = (fakeService: Parameters<typeof requestsTo>[0]) => requestsTo(fakeService, "POST", /^\/self\/folders\/[^/]+\/access$/);

test("people whose grants answer not_found: the validation toast and Folder created", async ({ page, openApp, fakeService }) => {
  await forceOutcomes(fakeService, { grants: { [orgPersonId(ISLA)]: "not_found", [orgPersonId(JON)]: "not_found" } });
  await openAs(page, fakeService, openApp, "instructor");
  const dialog = await openShareableCreate(page);
  await dialog.getByRole("textbox", { name: /Folder name/ }).fill("  Seminar  ");
  await pick(page, ISLA);
  await pick(page, JON);
  await expect(dialog.getByRole("heading", { name: "2 selected users" })).toBeVisible();
  await dialog.getByRole("button", { name: "Create" }).click();
  await expect(page.getByText("Some users could not be added. Check they are in your organization.")).toBeVisible();
  await expect(page.getByText("Folder created", { exact: true })).toBeVisible();
  await expect(dialog).toHaveCount(0);
  const created = requestsTo(fakeService, "POST", "/self/folders");
  expect(created.map((entry) => [(entry.body as { title: string }).title, (entry.body as { isShared?: boolean }).isShared])).toEqual([["Seminar", true]]);
  expect(grantRequests(fakeService).map((entry) => entry.body)).toEqual([{ grants: [{ userId: orgPersonId(ISLA) }, { userId: orgPersonId(JON) }], role: "viewer" }]);
});

test("a grant request that fails: Folder created, but could not grant user access", async ({ page, openApp, fakeService }) => {
  fakeService.addFault({ method: "POST", pathPattern: "^/self/folders/[^/]+/access$", status: 500, times: 1 });
  await openAs(page, fakeService, openApp, "instructor");
  const dialog = await openShareableCreate(page);
  await dialog.getByRole("textbox", { name: /Folder name/ }).fill("Seminar");
  await pick(page, ISLA);
  await dialog.getByRole("button", { name: "Create" }).click();
  await expect(page.getByText("Folder created, but could not grant user access.")).toBeVisible();
  await expect(page.getByText("Folder created", { exact: true })).toBeVisible();
});

test("unticking with two people asks first and Cancel keeps both; closing asks too", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "instructor");
  const dialog = await openShareableCreate(page);
  await pick(page, ISLA);
  await pick(page, JON);
  const box = dialog.getByRole("checkbox", { name: "Make this folder shareable with users" });
  await box.click();
  const question = page.getByRole("dialog", { name: "Stop sharing this folder?" });
  await expect(question).toContainText("Turning off sharing will remove the users you've added");
  await question.getByRole("button", { name: "Cancel" }).click();
  await expect(box).toBeChecked();
  await expect(dialog.getByRole("heading", { name: "2 selected users" })).toBeVisible();
  await expect(dialog.getByRole("row", { name: new RegExp(personName(JON)) })).toBeVisible();

  await dialog.getByRole("button", { name: "Cancel" }).click();
  const dismiss = page.getByRole("dialog", { name: "Close without saving?" });
  await dismiss.getByRole("button", { name: "Close without saving" }).click();
  await expect(dialog).toHaveCount(0);
  expect(requestsTo(fakeService, "POST", "/self/folders")).toEqual([]);
});

test("the sidebar's New folder opens the dialog: 50 characters counted, a 51st ignored, spaces refused", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "student", "/archive");
  await page.getByRole("button", { name: "Create new" }).click();
  await page.getByRole("menuitem", { name: /New folder/ }).click();
  const dialog = page.getByRole("dialog", { name: "Create new folder" });
  const field = dialog.getByRole("textbox", { name: /Folder name/ });
  await expect(field).toBeFocused();
  await field.fill("   ");
  await expect(dialog.getByRole("button", { name: "Create" })).toHaveAttribute("aria-disabled", "true");
  await field.fill("");
  await field.pressSequentially("x".repeat(51));
  await expect(field).toHaveValue("x".repeat(50));
  await expect(dialog.getByText("50/50")).toBeVisible();
  // A student gets no sharing.
  await expect(dialog.getByRole("checkbox")).toHaveCount(0);
  await field.press("Enter");
  await expect(page.getByText("Folder created", { exact: true })).toBeVisible();
  expect(requestsTo(fakeService, "POST", "/self/folders").map((entry) => (entry.body as { title: string }).title)).toEqual(["x".repeat(50)]);
  await expect(page).toHaveURL(/\/archive$/);
});
