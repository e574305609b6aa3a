// The sharing and collaborator dialogs against the fake service: long access lists, the outcomes
// of a save, the people picker and invitations.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { expect, forceOutcomes, openAs, orgPersonId, personName, requestsTo, SEED_FOLDERS } from "./support.ts";

const SHARED = SEED_FOLDERS.sharedWithMany;
const PRIVATE = SEED_FOLDERS.instructorPrivate;
// Members 57 to 59 have no access to any seeded folder.
const [ISLA, JON, KAI] = [57, 58, 59];

async function openSharing(page: Page, fakeService: FakeService, openApp: (path: string) => Promise<void>, folderId: string, button: string) {
  await openAs(page, fakeService, openApp, "instructor", `/folder/${folderId}`);
  await page.getByRole("button", { name: button }).click();
  return page.getByRole("dialog", { name: button === "Manage folder collaborators" ? "Manage collaborators" : "Manage sharing" });
}

async function pick(page: Page, n: number): Promise<void> {
  const box = page.getByRole("combobox", { name: "Search for users..." });
  await box.fill(personName(n));
  await page.getByRole("option", { name: `Select ${personName(n)}` }).click();
  // The list lies over the dialog's buttons until it is closed.
  await box.press("Escape");
  await expect(page.getByRole("listbox", { name: "User search results" })).toBeHidden();
}

const grantBodies = (fakeService: FakeService, folderId: string) => requestsTo(fakeService, "POST", `/self/folders/${folderId}/access`).map((entry) => entry.body);

test("the 45-viewer folder: counts, pages by button and by scrolling, Save only after a change", async ({ page, openApp, fakeService }) => {
  const dialog = await openSharing(page, fakeService, openApp, SHARED, "Manage folder sharing");
  await expect(dialog.getByRole("heading", { name: "45 selected users" })).toBeVisible();
  const status = dialog.getByRole("status").filter({ hasText: /Showing|Loading/ });
  await expect(status).toHaveText("Showing 20 of 45");
  const save = dialog.getByRole("button", { name: "Save" });
  await expect(save).toBeDisabled();

  await dialog.getByRole("button", { name: "Load more" }).click();
  await expect(status).toHaveText("Showing 40 of 45");
  // The end marker brings the last page once the panel is scrolled to it.
  await dialog.getByRole("row", { name: new RegExp(personName(40)) }).last().scrollIntoViewIfNeeded();
  await dialog.locator("section [tabindex='-1']").evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await expect(status).toHaveText("Showing 45 of 45");
  await expect(dialog.getByRole("button", { name: "Load more" })).toHaveCount(0);
  await expect(dialog.getByRole("heading", { name: "45 selected users" })).toBeVisible();

  await dialog.getByRole("button", { name: `Remove ${personName(45)}` }).click();
  await expect(dialog.getByRole("heading", { name: "44 selected users" })).toBeVisible();
  await expect(save).toBeEnabled();
  expect(requestsTo(fakeService, "GET", `/self/folders/${SHARED}/access`).map((entry) => entry.query.cursor ?? null)).toEqual([null, "20", "40"]);
});

test("granted, not_eligible and error: the generic text, two marked, the list walked again, then only those two resent", async ({ page, openApp, fakeService }) => {
  await forceOutcomes(fakeService, { grants: { [orgPersonId(JON)]: "not_eligible", [orgPersonId(KAI)]: "error" } });
  const dialog = await openSharing(page, fakeService, openApp, SHARED, "Manage folder sharing");
  await expect(dialog.getByRole("status").filter({ hasText: "Showing" })).toHaveText("Showing 20 of 45");
  for (const n of [ISLA, JON, KAI]) await pick(page, n);
  await expect(dialog.getByRole("heading", { name: "48 selected users" })).toBeVisible();
  await dialog.getByRole("button", { name: "Save" }).click();

  await expect(page.getByText("Could not update sharing. Please try again.")).toBeVisible();
  await expect(dialog).toBeVisible();
  await expect(dialog.getByText("Failed", { exact: true })).toHaveCount(2);
  for (const n of [JON, KAI]) await expect(dialog.getByRole("row", { name: new RegExp(personName(n)) })).toContainText("Failed");
  // The walk read every page after the save; the granted person now counts as having access.
  await expect.poll(() => requestsTo(fakeService, "GET", `/self/folders/${SHARED}/access`).length).toBe(4);
  await expect(dialog.getByRole("status").filter({ hasText: "Showing" })).toHaveText("Showing 46 of 46");

  await forceOutcomes(fakeService, { grants: { [orgPersonId(JON)]: null, [orgPersonId(KAI)]: null } });
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Sharing updated")).toBeVisible();
  await expect(dialog).toHaveCount(0);
  expect(grantBodies(fakeService, SHARED)).toEqual([
    { grants: [ISLA, JON, KAI].map((n) => ({ userId: orgPersonId(n) })), role: "viewer" },
    { grants: [JON, KAI].map((n) => ({ userId: orgPersonId(n) })), role: "viewer" },
  ]);
});

test("a removal alone sends no grant and a revoke answered 404 is done; a grant refused with 422 reads 'archived'", async ({ page, openApp, fakeService }) => {
  const dialog = await openSharing(page, fakeService, openApp, SHARED, "Manage folder sharing");
  await expect(dialog.getByRole("heading", { name: "45 selected users" })).toBeVisible();
  fakeService.addFault({ method: "DELETE", path: `/self/folders/${SHARED}/access/${orgPersonId(1)}`, status: 404, times: 1 });
  await dialog.getByRole("button", { name: `Remove ${personName(1)}` }).click();
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Sharing updated")).toBeVisible();
  await expect(dialog).toHaveCount(0);
  expect(grantBodies(fakeService, SHARED)).toEqual([]);

  await page.getByRole("button", { name: "Manage folder sharing" }).click();
  await expect(dialog.getByRole("heading", { name: "45 selected users" })).toBeVisible();
  fakeService.addFault({ method: "POST", path: `/self/folders/${SHARED}/access`, status: 422, times: 1 });
  await pick(page, ISLA);
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("This folder is archived and cannot be shared.")).toBeVisible();
  await expect(dialog).toBeVisible();
  expect(requestsTo(fakeService, "DELETE", /\/access\//).length).toBe(1);
});

test("the picker: fast typing keeps only the last answer; Escape closes the list, then the dialog", async ({ page, openApp, fakeService }) => {
  const aborted: string[] = [];
  page.on("requestfailed", (request) => {
    if (request.url().includes("/self/students")) aborted.push(new URL(request.url()).searchParams.get("q") ?? "");
  });
  const dialog = await openSharing(page, fakeService, openApp, SHARED, "Manage folder sharing");
  const box = page.getByRole("combobox", { name: "Search for users..." });
  const list = page.getByRole("listbox", { name: "User search results" });
  await box.click();
  await expect(list).toBeVisible();
  await expect(page.getByRole("option", { name: "Select Sam Student" })).toBeVisible();

  // The search for "Ellis" is held back until it was aborted; only "Isla Ellis" may answer.
  await page.route((url) => url.pathname.endsWith("/self/students") && url.searchParams.get("q") === "Ellis", async (route) => {
    await expect.poll(() => aborted).toContain("Ellis");
    await route.continue().catch(() => undefined);
  });
  const held = page.waitForRequest((request) => new URL(request.url()).searchParams.get("q") === "Ellis");
  await box.fill("Ellis");
  await held;
  await box.fill("Isla Ellis");
  await expect(page.getByRole("option")).toHaveText([new RegExp(personName(ISLA))]);
  await expect.poll(() => aborted).toContain("Ellis");
  await expect(page.getByRole("option")).toHaveText([new RegExp(personName(ISLA))]);

  // Keys: Down opens and moves, Enter picks, Escape closes only the list.
  await box.fill("");
  await box.press("Escape");
  await expect(list).toBeHidden();
  await box.press("ArrowDown");
  await expect(list).toBeVisible();
  await box.press("ArrowDown");
  await expect(box).toHaveAttribute("aria-activedescendant", /option/);
  await box.press("Enter");
  await expect(dialog.getByRole("heading", { name: "46 selected users" })).toBeVisible();
  await box.press("Escape");
  await expect(list).toBeHidden();
  await expect(dialog).toBeVisible();
  await box.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Manage folder sharing" })).toBeFocused();
});

test("invitations: prefill from the query, the address sent normalised, and an existing account", async ({ page, openApp, fakeService }) => {
  await forceOutcomes(fakeService, { invites: { "dup@x.org": "already_in_org" } });
  const dialog = await openSharing(page, fakeService, openApp, SHARED, "Manage folder sharing");
  const box = page.getByRole("combobox", { name: "Search for users..." });
  const invite = page.getByRole("dialog", { name: "Invite a user" });
  const fields = { first: invite.getByLabel("First name"), last: invite.getByLabel("Last name"), email: invite.getByLabel("Email address") };
  const openInvite = async (query: string) => {
    await box.fill(query);
    await expect(page.getByText(`No users found for "${query.trim()}"`)).toBeVisible();
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await expect(invite).toBeVisible();
  };
  for (const [query, first, last, email] of [
    ["Pat Sample", "Pat", "Sample", ""],
    ["pat@x.org", "", "", "pat@x.org"],
    ["a b c", "", "", ""],
  ]) {
    await openInvite(query!);
    await expect(fields.first).toHaveValue(first!);
    await expect(fields.last).toHaveValue(last!);
    await expect(fields.email).toHaveValue(email!);
    await expect(fields.first).toBeFocused();
    await invite.getByRole("button", { name: "Cancel" }).click();
    await expect(invite).toHaveCount(0);
    await expect(dialog).toBeVisible();
  }

  await openInvite("Pat Sample");
  const send = invite.getByRole("button", { name: "Send invite" });
  await fields.email.fill("Pat.S @X");
  await expect(send).toBeDisabled();
  await fields.email.fill(" Pat.S @X.org ");
  await expect(send).toBeEnabled();
  await send.click();
  await expect(page.getByText("Invite sent to Pat Sample")).toBeVisible();
  await expect(invite).toHaveCount(0);
  expect(requestsTo(fakeService, "POST", "/self/students/invite").map((entry) => entry.body)).toEqual([{ students: [{ email: "pat.s@x.org", firstName: "Pat", lastName: "Sample" }] }]);
  await expect(dialog.getByRole("row", { name: /Pat Sample|pat\.s@x\.org/ })).toBeVisible();
  await expect(dialog.getByRole("heading", { name: "46 selected users" })).toBeVisible();

  await openInvite("dup@x.org");
  await fields.first.fill("Dee");
  await fields.last.fill("Up");
  await send.click();
  await expect(page.getByText("This email already has an account — use the search to add them to this folder.")).toBeVisible();
  await expect(invite).toHaveCount(0);
  await expect(page.getByRole("listbox", { name: "User search results" })).toBeVisible();
});

test("sharing a private folder from its page: shared only after a grant succeeded, and never 'updated' when that fails", async ({ page, openApp, fakeService }) => {
  await forceOutcomes(fakeService, { grants: { [orgPersonId(ISLA)]: "org_mismatch" } });
  const dialog = await openSharing(page, fakeService, openApp, PRIVATE, "Share this folder");
  await expect(dialog.getByText("Add users to see them here.")).toBeVisible();
  await pick(page, ISLA);
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Some users could not be added. Check they are in your organization.")).toBeVisible();
  const shares = () => requestsTo(fakeService, "PUT", `/self/folders/${PRIVATE}`);
  expect(shares()).toEqual([]);

  await forceOutcomes(fakeService, { grants: { [orgPersonId(ISLA)]: null } });
  fakeService.addFault({ method: "PUT", path: `/self/folders/${PRIVATE}`, status: 500, times: 1 });
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Could not update sharing. Please try again.")).toBeVisible();
  await expect(dialog).toBeVisible();
  await expect(page.getByText("Sharing updated")).toHaveCount(0);

  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Sharing updated")).toBeVisible();
  await expect(dialog).toHaveCount(0);
  expect(shares().map((entry) => [entry.body, entry.status])).toEqual([
    [{ isShared: true }, 500],
    [{ isShared: true }, 200],
  ]);
  // Closing after the folder became shared loads it again.
  await expect(page.getByRole("button", { name: "Manage folder sharing" })).toBeVisible();
});

test("collaborators: role 'author', their own texts, and no re-read after a failure", async ({ page, openApp, fakeService }) => {
  await forceOutcomes(fakeService, { grants: { [orgPersonId(ISLA)]: "not_eligible" } });
  const dialog = await openSharing(page, fakeService, openApp, SHARED, "Manage folder collaborators");
  await expect(dialog).toContainText("Collaborators can manage this folder as if it were their own");
  await expect(dialog.getByRole("heading", { name: "2 selected collaborators" })).toBeVisible();
  await expect(dialog.getByRole("button", { name: "Bulk upload" })).toHaveCount(0);
  await pick(page, ISLA);
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Some collaborators could not be added. Check they are instructors in your organization.")).toBeVisible();
  await expect(dialog).toBeVisible();
  await expect(dialog.getByRole("row", { name: new RegExp(personName(ISLA)) })).toContainText("Failed");
  expect(grantBodies(fakeService, SHARED)).toEqual([{ grants: [{ userId: orgPersonId(ISLA) }], role: "author" }]);
  expect(requestsTo(fakeService, "GET", `/self/folders/${SHARED}/access`).map((entry) => entry.query)).toEqual([{ role: "author" }]);
  expect(requestsTo(fakeService, "GET", "/self/collaborators").length).toBeGreaterThan(0);
});
