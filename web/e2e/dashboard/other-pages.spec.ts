// The folder dialogs on the sessions page and the all-folders page.
import { test } from "../support/fixtures.ts";
import { expect, folderRow, numbered, openAs, requestsTo, sessionRow, studentLibrary } from "./support.ts";

test("sessions page: renaming to the same name sends nothing; a new name and a move of two", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, numbered("Lecture", 3), ["Biology"]);
  await openAs(page, fakeService, openApp, "student", "/sessions");
  await page.getByRole("button", { name: "More options for 'Lecture 03'" }).click();
  await page.getByRole("menuitem", { name: "Rename" }).click();
  const rename = page.getByRole("dialog", { name: "Rename session" });
  const field = rename.getByRole("textbox", { name: "Name" });
  await expect(field).toHaveValue("Lecture 03");
  await field.fill(" Lecture 03  ");
  await rename.getByRole("button", { name: "Save" }).click();
  await expect(rename).toHaveCount(0);
  expect(requestsTo(fakeService, "PUT", "/self/sessions/lecture-3")).toEqual([]);
  await expect(page.getByText("Session renamed")).toHaveCount(0);

  await page.getByRole("button", { name: "More options for 'Lecture 03'" }).click();
  await page.getByRole("menuitem", { name: "Rename" }).click();
  await field.fill("Opening lecture");
  await field.press("Enter");
  await expect(page.getByText("Session renamed")).toBeVisible();
  await expect(sessionRow(page, "Opening lecture")).toBeVisible();

  await page.getByRole("checkbox", { name: "Select Lecture 01" }).check();
  await page.getByRole("checkbox", { name: "Select Lecture 02" }).check();
  await page.getByRole("toolbar", { name: "Selection actions" }).getByRole("button", { name: "Move" }).click();
  const move = page.getByRole("dialog", { name: "Move to folder" });
  await expect(move).toContainText("Move 2 sessions to a folder.");
  await move.getByRole("combobox").click();
  await page.getByRole("option", { name: "Biology" }).click();
  await move.getByRole("button", { name: "Move" }).click();
  await expect(page.getByText("Sessions moved to folder")).toBeVisible();
  await expect(sessionRow(page, "Lecture 01")).toHaveCount(0);
  await expect(sessionRow(page, "Opening lecture")).toBeVisible();
});

test("sessions page without folders: the move dialog offers only Create folder, which creates one", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, numbered("Lecture", 1), []);
  await openAs(page, fakeService, openApp, "student", "/sessions");
  await page.getByRole("button", { name: "More options for 'Lecture 01'" }).click();
  await page.getByRole("menuitem", { name: "Move" }).click();
  const move = page.getByRole("dialog", { name: "Move to folder" });
  await expect(move).toContainText("No folders yet.");
  await expect(move.getByRole("button")).toHaveText(["Create folder"]);
  await move.getByRole("button", { name: "Create folder" }).click();
  const create = page.getByRole("dialog", { name: "Create new folder" });
  await create.getByRole("textbox", { name: /Folder name/ }).fill("Biology");
  await create.getByRole("button", { name: "Create" }).click();
  await expect(page.getByText("Folder created", { exact: true })).toBeVisible();
  expect(requestsTo(fakeService, "POST", "/self/folders").map((entry) => entry.body)).toMatchObject([{ title: "Biology" }]);
});

test("all folders: Rename from a row's menu", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, [], ["Biology"]);
  await openAs(page, fakeService, openApp, "student", "/folders");
  await folderRow(page, "Biology").getByRole("button", { name: "More options for 'Biology'" }).click();
  await page.getByRole("menuitem", { name: "Rename" }).click();
  const rename = page.getByRole("dialog", { name: "Rename folder" });
  await rename.getByRole("textbox", { name: "Name" }).fill("Biology 101");
  await rename.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Folder renamed")).toBeVisible();
  await expect(folderRow(page, "Biology 101")).toBeVisible();
});
