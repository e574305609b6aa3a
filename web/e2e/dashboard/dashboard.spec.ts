// The dashboard against the fake service: the welcome, the narrow sections, selection and the
// toolbar, drag and drop onto folders, the search and its history, and note-taker mode.
import { test } from "../support/fixtures.ts";
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import { ROWS_AT_A_TIME } from "../../library/tables/rows-near-view.ts";
import { dragSessionTo, expect, folderRow, numbered, openAs, requestsTo, sessionRow, studentLibrary } from "./support.ts";

const FOLDERS = ["Biology", "Chemistry"];

test.describe("welcome", () => {
  for (const [who, text] of [
    ["student", "Welcome, Sam!"],
    ["unnamed", "Welcome, there!"],
  ] as const) {
    test(`${who}: ${text}`, async ({ page, openApp, fakeService }) => {
      await openAs(page, fakeService, openApp, who);
      await expect(page.getByRole("heading", { level: 1 })).toHaveText(text);
      await expect(page.getByRole("menubar", { name: "Actions" }).getByRole("menuitem")).toHaveText([/Record/, /Upload/, /New folder/]);
    });
  }
});

test("at 450 px the Sections buttons with counts, at 451 the sections, switching live", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, numbered("Lecture", 7), FOLDERS);
  await page.setViewportSize({ width: 450, height: 900 });
  await openAs(page, fakeService, openApp, "student");
  const nav = page.getByRole("navigation", { name: "Sections" });
  await expect(nav.getByRole("button")).toHaveText([/My folders\s*2\s*View All/, /My sessions\s*7\s*View All/]);
  await expect(page.getByRole("heading", { name: "My sessions" })).toHaveCount(0);
  await page.setViewportSize({ width: 451, height: 900 });
  await expect(nav).toHaveCount(0);
  await expect(page.getByRole("heading", { name: "My sessions" })).toBeVisible();
  await page.setViewportSize({ width: 450, height: 900 });
  await nav.getByRole("button", { name: "View all My sessions" }).click();
  await expect(page).toHaveURL(/\/sessions$/);
});

test("one kind at a time, Rename for one item only, and a bulk archive with its busy label", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, numbered("Lecture", 3), FOLDERS);
  await openAs(page, fakeService, openApp, "student");
  const folderBox = (title: string) => page.getByRole("checkbox", { name: `Select folder ${title}` });
  await folderBox("Biology").check();
  await folderBox("Chemistry").check();
  const toolbar = page.getByRole("toolbar", { name: "Selection actions" });
  await expect(toolbar).toContainText("2 selected");
  await expect(toolbar.getByRole("button", { name: "Rename" })).toHaveCount(0);
  // Only folders: nothing to move.
  await expect(toolbar.getByRole("button", { name: "Move" })).toHaveCount(0);
  await expect(page.getByRole("checkbox", { name: "Select Lecture 01" })).toBeDisabled();

  await folderBox("Chemistry").uncheck();
  await folderBox("Biology").uncheck();
  await page.getByRole("checkbox", { name: "Select Lecture 01" }).check();
  await expect(folderBox("Biology")).not.toBeChecked();
  await expect(folderBox("Biology")).toBeDisabled();
  await expect(toolbar.getByRole("button", { name: "Rename" })).toBeVisible();
  await page.getByRole("checkbox", { name: "Select Lecture 02" }).check();
  await expect(toolbar.getByRole("button", { name: "Rename" })).toHaveCount(0);
  await page.getByRole("checkbox", { name: "Select Lecture 03" }).check();

  fakeService.addFault({ method: "PUT", pathPattern: "^/self/sessions/[^/]+/archive$", delayMs: 800 });
  await toolbar.getByRole("button", { name: "Archive" }).click();
  await expect(page.getByRole("status").filter({ hasText: "Archiving 3 items..." })).toBeVisible();
  await expect(page.getByText("No sessions yet.")).toBeVisible();
  await expect(toolbar).toHaveCount(0);
  expect(requestsTo(fakeService, "PUT", /^\/self\/sessions\/[^/]+\/archive$/)).toHaveLength(3);
  // Only an instructor's dashboard looks for a running podium recording.
  expect(requestsTo(fakeService, "GET", "/self/podiums/active-session")).toHaveLength(0);
});

test("a folder archive that fails keeps the selection", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, [], FOLDERS);
  await openAs(page, fakeService, openApp, "student");
  await page.getByRole("checkbox", { name: "Select all My folders" }).check();
  fakeService.addFault({ method: "PUT", path: "/self/folders/folder-2/archive", status: 500, times: 1 });
  await page.getByRole("toolbar", { name: "Selection actions" }).getByRole("button", { name: "Archive" }).click();
  await expect(page.getByText("Could not archive folder. Please try again.")).toBeVisible();
  await expect(page.getByRole("toolbar", { name: "Selection actions" })).toContainText("1 selected");
});

test("dragging a selected session moves the selection; an unselected one moves alone", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, numbered("Lecture", 5), FOLDERS);
  await openAs(page, fakeService, openApp, "student");
  await page.getByRole("checkbox", { name: "Select Lecture 05" }).check();
  await page.getByRole("checkbox", { name: "Select Lecture 04" }).check();
  await dragSessionTo(page, "Lecture 04", "Biology");
  await expect(page.getByText("Moved 2 sessions to folder")).toBeVisible();
  await expect(sessionRow(page, "Lecture 05")).toHaveCount(0);
  await expect(sessionRow(page, "Lecture 04")).toHaveCount(0);
  await expect(page.getByRole("toolbar", { name: "Selection actions" })).toHaveCount(0);
  await expect(folderRow(page, "Biology")).toContainText("2 sessions");

  await page.getByRole("checkbox", { name: "Select Lecture 03" }).check();
  await page.getByRole("checkbox", { name: "Select Lecture 02" }).check();
  await dragSessionTo(page, "Lecture 01", "Chemistry");
  await expect(page.getByText("Moved 1 session to folder")).toBeVisible();
  await expect(sessionRow(page, "Lecture 01")).toHaveCount(0);
  await expect(page.getByRole("toolbar", { name: "Selection actions" })).toContainText("2 selected");
  const moved = requestsTo(fakeService, "PUT", /^\/self\/sessions\/[^/]+$/).map((entry) => [entry.path, (entry.body as { folderId?: string }).folderId]);
  expect(moved.sort()).toEqual([
    ["/self/sessions/lecture-1", "folder-2"],
    ["/self/sessions/lecture-4", "folder-1"],
    ["/self/sessions/lecture-5", "folder-1"],
  ]);
});

test("a drop whose payload is not a list of the page's session ids moves nothing", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, numbered("Lecture", 2), FOLDERS);
  await openAs(page, fakeService, openApp, "student");
  await expect(sessionRow(page, "Lecture 01")).toBeVisible();
  for (const payload of ['["lecture-1","not-listed"]', '{"ids":["lecture-1"]}', '["lecture-1",7]', "lecture-1", "[]"]) {
    await folderRow(page, "Biology").evaluate((row, data) => {
      const transfer = new DataTransfer();
      transfer.setData("application/x-session-ids", data);
      for (const type of ["dragenter", "dragover", "drop"]) row.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }, payload);
  }
  // A valid drop after them is the only move.
  await dragSessionTo(page, "Lecture 01", "Biology");
  await expect(page.getByText("Moved 1 session to folder")).toBeVisible();
  expect(requestsTo(fakeService, "PUT", /^\/self\/sessions\/[^/]+$/).map((entry) => entry.path)).toEqual(["/self/sessions/lecture-1"]);
});

test("by keyboard: a row's Move opens the move dialog for it alone", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, numbered("Lecture", 2), FOLDERS);
  await openAs(page, fakeService, openApp, "student");
  await page.getByRole("checkbox", { name: "Select Lecture 01" }).check();
  await page.getByRole("button", { name: "More options for 'Lecture 02'" }).focus();
  await page.keyboard.press("Enter");
  await page.getByRole("menuitem", { name: "Move" }).press("Enter");
  const dialog = page.getByRole("dialog", { name: "Move to folder" });
  await expect(dialog).toContainText("Move 1 session to a folder.");
  await dialog.getByRole("combobox").press("Enter");
  // The list takes keys once it has placed itself and focused an option; a key pressed before
  // that is dropped, which a loaded machine makes long enough for a test to fall into.
  await expect(page.locator('[role="option"]:focus')).toHaveCount(1);
  await page.getByRole("option", { name: "Chemistry" }).press("Enter");
  await expect(page.getByRole("listbox")).toHaveCount(0);
  await dialog.getByRole("button", { name: "Move" }).press("Enter");
  await expect(page.getByText("Sessions moved to folder")).toBeVisible();
  await expect(sessionRow(page, "Lecture 02")).toHaveCount(0);
  await expect(sessionRow(page, "Lecture 01")).toBeVisible();
});

test("the search: one character searches but is not recorded, two are; coming back shows an empty field", async ({ page, openApp, fakeService }) => {
  studentLibrary(fakeService, [{ id: "alpha", title: "Alpha talk" }, { id: "beta", title: "Beta session" }], FOLDERS);
  await openAs(page, fakeService, openApp, "student");
  await expect(sessionRow(page, "Alpha talk")).toBeVisible();
  const searches = () => requestsTo(fakeService, "GET", "/self/sessions/list").filter((entry) => entry.query.search !== undefined).map((entry) => entry.query.search);
  const history = () => page.evaluate(() => JSON.parse(localStorage.getItem("vt-search-history") ?? "{}")?.state?.history?.["dashboard-sessions"] ?? []);
  // Time stands still from here and moves only as the test says.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1_000);
  const field = page.getByRole("searchbox", { name: "Search folders and sessions" });
  await field.fill("a");
  await page.clock.runFor(399);
  expect(searches()).toEqual([]);
  await page.clock.runFor(1);
  await expect.poll(searches).toEqual(["a"]);
  await page.clock.runFor(1_000);
  expect(await history()).toEqual([]);
  await field.fill("al");
  await page.clock.runFor(599);
  expect(await history()).toEqual([]);
  await page.clock.runFor(1);
  await expect.poll(history).toEqual(["al"]);
  await expect(sessionRow(page, "Beta session")).toHaveCount(0);

  await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Archive" }).click();
  await expect(page).toHaveURL(/\/archive$/);
  // The archive's code may still be loading after the address changed: leave once it is shown.
  await expect(field).toHaveCount(0);
  await page.goBack();
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect(field).toHaveValue("");
  await page.clock.runFor(1_000);
  await expect(sessionRow(page, "Beta session")).toBeVisible();
});

test("a search matching many folders lists the first ones and the rest as the page scrolls to them", async ({ page, openApp, fakeService }) => {
  const folders = Array.from({ length: 30 }, (_, index) => `Module ${String(index + 1).padStart(2, "0")}`);
  studentLibrary(fakeService, numbered("Lecture", 2), [...folders, "Other"]);
  // Short enough that the end of the first rows lies well below the page's lower edge.
  await page.setViewportSize({ width: 1280, height: 480 });
  await openAs(page, fakeService, openApp, "student");
  await expect(sessionRow(page, "Lecture 01")).toBeVisible();
  await page.getByRole("searchbox", { name: "Search folders and sessions" }).fill("module");
  const section = page.getByRole("table", { name: "My folders" });
  const rows = section.getByRole("row", { name: / folder$/ });
  await expect(rows).toHaveCount(ROWS_AT_A_TIME);
  await expect(page.getByRole("heading", { name: /My folders/ })).toContainText("(30)");
  await expect(folderRow(page, "Other")).toHaveCount(0);
  // Scrolled to the end of the list, more rows come until every match is there.
  await expect(async () => {
    await rows.last().scrollIntoViewIfNeeded();
    await expect(rows).toHaveCount(30, { timeout: 1_000 });
  }).toPass();
  await expect(folderRow(page, "Module 30")).toBeVisible();
});

test("in note-taker mode the dashboard lists neither sessions nor folders", async ({ page, openApp, fakeService }) => {
  // Note-taking work makes any account a note-taker.
  fakeService.state.feature<{ noteTaking: Map<string, string[]> }>("sessions", () => ({ noteTaking: new Map() })).noteTaking.set(SEED_USERS.student.id, ["session-4"]);
  await openAs(page, fakeService, openApp, "student");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Welcome, Sam!");
  await expect.poll(() => requestsTo(fakeService, "GET", "/self/sessions/list/notetaker").length).toBeGreaterThan(0);
  await expect(page.getByText("No sessions yet.")).toBeVisible();
  expect(requestsTo(fakeService, "GET", "/self/sessions/list")).toEqual([]);
  expect(requestsTo(fakeService, "GET", "/self/folders/list")).toEqual([]);
});
