// The all-folders pages: owners, read-only rows for viewers, counts that could not be read, archive.
import { test } from "../support/fixtures.ts";
import { expect, openAs, personName, SEED_FOLDERS } from "./support.ts";

test("eight authors: five initials and a '+' naming the other three", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "instructor", "/shared-folders");
  await expect(page.getByRole("heading", { name: "Shared folders" })).toBeVisible();
  const row = page.getByRole("row", { name: "Department Recordings folder" });
  const authors = ["Ivy Instructor", ...[50, 51, 52, 53, 54, 55, 56].map(personName)];
  const owners = row.getByRole("group", { name: authors.join(", ") });
  await expect(owners.getByRole("img")).toHaveText(["II", ...authors.slice(1, 5).map((name) => name.split(" ").map((word) => word[0]).join("")), "+"]);
  await expect(owners.getByRole("img").last()).toHaveAccessibleName(authors.slice(5).join(", "));
  await owners.getByRole("img").last().hover();
  await expect(page.locator("[data-slot='tooltip-content']").first()).toHaveText("...more");
  await expect(row).toContainText("7 people");
  await expect(page.getByRole("columnheader", { name: "Record" })).toBeVisible();
});

test("'/shared-folders' for someone who is not an instructor: 'Shared with me', 'Select', read-only rows", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "student", "/shared-folders");
  await expect(page.getByRole("heading", { name: "Shared with me" })).toBeVisible();
  const row = page.getByRole("row", { name: "Physics 101 (shared) folder" });
  await expect(row).toBeVisible();
  await expect(page.getByRole("columnheader").first()).toHaveText("Select");
  await expect(page.getByRole("checkbox")).toHaveCount(0);
  await expect(row.getByRole("group", { name: "Ivy Instructor" })).toBeVisible();
  await row.getByRole("button", { name: "More options for 'Physics 101 (shared)'" }).click();
  await expect(page.getByRole("menuitem")).toHaveText(["Open"]);
  await page.keyboard.press("Escape");
  await expect(page.getByRole("menuitem")).toHaveCount(0);
  // The row opens its folder by keyboard.
  await row.focus();
  await expect(row).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(page).toHaveURL(/\/folder\/folder-2$/);
});

test("a folder whose detail could not be read shows '–' for its count and still sorts as 0", async ({ page, openApp, fakeService }) => {
  fakeService.addFault({ method: "GET", path: `/self/folders/${SEED_FOLDERS.sharedWithMany}`, status: 500 });
  await openAs(page, fakeService, openApp, "instructor", "/shared-folders");
  const broken = page.getByRole("row", { name: "Lecture Series (shared) folder" });
  await expect(broken.getByRole("cell", { name: "–", exact: true })).toBeVisible();
  await expect(broken).not.toContainText("0 sessions");
  await page.getByRole("button", { name: "Sort by Sessions" }).click();
  await expect.poll(() => page.locator("tbody tr[aria-label]").evaluateAll((rows) => rows.map((row) => row.getAttribute("aria-label")))).toEqual([
    "Lecture Series (shared) folder",
    "Department Recordings folder",
    "Physics 101 (shared) folder",
  ]);
});

test("'/folders' lists own folders, searches by title and archives from the menu", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "instructor", "/folders");
  await expect(page.getByRole("heading", { name: "My folders" })).toBeVisible();
  await expect(page.getByRole("row", { name: "Lecture Drafts folder" })).toBeVisible();
  await expect(page.getByRole("row", { name: /Lecture Series/ })).toHaveCount(0);
  await page.getByRole("searchbox", { name: "Search folders and sessions" }).fill("  nothing here ");
  await expect(page.getByText("Nothing matched 'nothing here'.")).toBeVisible();
  await page.getByRole("searchbox", { name: "Search folders and sessions" }).fill("DRAFTS");
  await page.getByRole("button", { name: "More options for 'Lecture Drafts'" }).click();
  await page.getByRole("menuitem", { name: "Archive" }).click();
  await expect(page.getByText("Folder archived")).toBeVisible();
  await expect(page.getByText("No results found.")).toBeVisible();
  expect(fakeService.requests().some((entry) => entry.method === "PUT" && entry.path === `/self/folders/${SEED_FOLDERS.instructorPrivate}/archive`)).toBe(true);
});
