// The folder page: what it loads, which sessions it shows, what each role may do, stop sharing,
// and how a failed load looks.
import { test } from "../support/fixtures.ts";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import type { ServerSession } from "../../../testing/fake-service/records.ts";
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import { addFolderAccess, addFolders, expect, openAs, orgPersonId, requestsTo, SEED_FOLDERS } from "./support.ts";

const AT = "2025-01-02T09:00:00.000Z";

function addFolder(fakeService: FakeService, id: string, ownerId: string, title: string, isShared: boolean): void {
  addFolders(fakeService.state, [{ id, ownerId, title, createdAt: AT, updatedAt: AT, archivedAt: null, deletedAt: null, isShared }]);
}

function addSession(fakeService: FakeService, id: string, title: string, folderId: string, extra: Partial<ServerSession> = {}): void {
  fakeService.state.sessions.push({ id, userId: SEED_USERS.instructor.id, title, createdAt: AT, updatedAt: AT, originalCreatedAt: AT, deletedAt: null, archivedAt: null, isShared: false, folderId, noteTakerId: null, podiumHardwareId: null, uploads: [], orders: [], ...extra });
}

test("the folder and the 1000-session list are asked for together", async ({ page, openApp, fakeService }) => {
  fakeService.addFault({ method: "GET", path: `/self/folders/${SEED_FOLDERS.sharedWithMany}`, delayMs: 1_500, times: 1 });
  await openAs(page, fakeService, openApp, "instructor", `/folder/${SEED_FOLDERS.sharedWithMany}`);
  await expect(page.getByRole("heading", { name: "Lecture Series (shared)" })).toBeVisible();
  const [folder] = requestsTo(fakeService, "GET", `/self/folders/${SEED_FOLDERS.sharedWithMany}`);
  const [list] = requestsTo(fakeService, "GET", "/self/sessions/list");
  expect(list!.query).toEqual({ perPage: "1000", currentPage: "1", includeSessionsInFolders: "include" });
  // The list arrived while the folder's answer was still held back (entries are logged when answered).
  expect(Date.parse(list!.at) - list!.durationMs).toBeLessThan(Date.parse(folder!.at));
});

test("a shared folder hides its session archived in the past; in a private folder it shows", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "instructor", `/folder/${SEED_FOLDERS.sharedWithMany}`);
  await expect(page.getByRole("row", { name: "Series: Opening Lecture" })).toBeVisible();
  await expect(page.getByRole("row", { name: "Series: Archived Rehearsal" })).toHaveCount(0);
  fakeService.state.sessions.find((session) => session.id === "session-series-old")!.folderId = SEED_FOLDERS.instructorPrivate;
  await page.goto(page.url().replace(SEED_FOLDERS.sharedWithMany, SEED_FOLDERS.instructorPrivate));
  await expect(page.getByRole("heading", { name: "Lecture Drafts" })).toBeVisible();
  await expect(page.getByRole("row", { name: "Series: Archived Rehearsal" })).toBeVisible();
  await expect(page.getByRole("columnheader", { name: "Notes status" })).toBeVisible();
  await expect(page.getByRole("columnheader", { name: "Shared by" })).toHaveCount(0);
});

test.describe("what each role sees", () => {
  test("a viewer: no boxes, no action bar, the read-only empty state", async ({ page, openApp, fakeService }) => {
    addFolder(fakeService, "viewed", SEED_USERS.instructor.id, "Viewed Folder", true);
    addFolderAccess(fakeService.state, "viewed", [{ userId: SEED_USERS.student.id, role: "viewer" }]);
    await openAs(page, fakeService, openApp, "student", "/folder/viewed");
    await expect(page.getByRole("heading", { name: "Viewed Folder" })).toBeVisible();
    await expect(page.getByText("No sessions in this folder.")).toBeVisible();
    await expect(page.getByText("Move sessions here from the dashboard.")).toBeVisible();
    await expect(page.getByRole("checkbox")).toHaveCount(0);
    await expect(page.getByRole("button", { name: /podium|record|shar|collaborators/i })).toHaveCount(0);

    // With a session in it the viewer still gets no box, and the menu offers no owner actions.
    addSession(fakeService, "viewed-1", "Viewed Lecture", "viewed");
    await page.reload();
    await expect(page.getByRole("row", { name: "Viewed Lecture" })).toBeVisible();
    await expect(page.getByRole("checkbox")).toHaveCount(0);
    await page.getByRole("button", { name: "More options for 'Viewed Lecture'" }).click();
    await expect(page.getByRole("menuitem", { name: "Open" })).toBeVisible();
    await expect(page.getByRole("menuitem", { name: /Remove from folder|Archive|Rename/ })).toHaveCount(0);
  });

  test("an instructor who is an author manages sharing but not collaborators; an owner of a private folder shares it", async ({ page, openApp, fakeService }) => {
    addFolder(fakeService, "co-owned", orgPersonId(1), "Co-owned Folder", true);
    addFolderAccess(fakeService.state, "co-owned", [{ userId: SEED_USERS.instructor.id, role: "author" }]);
    await openAs(page, fakeService, openApp, "instructor", "/folder/co-owned");
    await expect(page.getByRole("heading", { name: "Co-owned Folder" })).toBeVisible();
    await expect(page.getByRole("button", { name: "Manage folder sharing" })).toBeVisible();
    await expect(page.getByRole("button", { name: "Start a podium recording in this folder" })).toBeVisible();
    await expect(page.getByRole("button", { name: "Manage folder collaborators" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "Stop sharing this folder and make it private" })).toHaveCount(0);
    await expect(page.getByText("Record straight into this folder with the Podium, or make a local recording on this device.")).toBeVisible();

    await page.goto(page.url().replace("co-owned", SEED_FOLDERS.instructorPrivate));
    await expect(page.getByRole("heading", { name: "Lecture Drafts" })).toBeVisible();
    await expect(page.getByRole("button", { name: "Share this folder" })).toBeVisible();
    await expect(page.getByRole("button", { name: "Manage folder sharing" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "Start a podium recording in this folder" })).toHaveCount(0);
    await page.getByRole("button", { name: "Start recording" }).click();
    await expect(page).toHaveURL(new RegExp(`/record\\?folderId=${SEED_FOLDERS.instructorPrivate}$`));
  });
});

test("the owner renames a session from its menu and from the selection toolbar; the list shows the new title", async ({ page, openApp, fakeService }) => {
  addSession(fakeService, "draft-1", "Draft One", SEED_FOLDERS.instructorPrivate);
  await openAs(page, fakeService, openApp, "instructor", `/folder/${SEED_FOLDERS.instructorPrivate}`);
  await page.getByRole("button", { name: "More options for 'Draft One'" }).click();
  await page.getByRole("menuitem", { name: "Rename" }).click();
  const rename = page.getByRole("dialog", { name: "Rename session" });
  const field = rename.getByRole("textbox", { name: "Name" });
  await expect(field).toHaveValue("Draft One");
  await field.fill("  First draft ");
  await field.press("Enter");
  await expect(page.getByText("Session renamed")).toBeVisible();
  await expect(page.getByRole("row", { name: "First draft" })).toBeVisible();
  expect(requestsTo(fakeService, "PUT", "/self/sessions/draft-1").map((entry) => entry.body)).toEqual([{ title: "First draft" }]);

  await page.getByRole("checkbox", { name: "Select First draft" }).check();
  await page.getByRole("toolbar", { name: "Selection actions" }).getByRole("button", { name: "Rename" }).click();
  await expect(field).toHaveValue("First draft");
  await field.fill("Final draft");
  await rename.getByRole("button", { name: "Save" }).click();
  await expect(page.getByRole("row", { name: "Final draft" })).toBeVisible();
  await expect(page.getByRole("row", { name: "First draft" })).toHaveCount(0);
});

test("stop sharing: the confirmation, a failure that keeps it open, then success and a reload", async ({ page, openApp, fakeService }) => {
  await openAs(page, fakeService, openApp, "instructor", `/folder/${SEED_FOLDERS.sharedWithMany}`);
  await page.getByRole("button", { name: "Stop sharing this folder and make it private" }).click();
  const confirm = page.getByRole("dialog", { name: "Stop sharing this folder?" });
  await expect(confirm).toContainText("This makes the folder private again and removes everyone it's shared with, both viewers and collaborators.");

  fakeService.addFault({ method: "PUT", path: `/self/folders/${SEED_FOLDERS.sharedWithMany}`, status: 500, times: 1 });
  await confirm.getByRole("button", { name: "Stop sharing" }).click();
  await expect(page.getByText("Could not update sharing. Please try again.")).toBeVisible();
  await expect(confirm).toBeVisible();

  fakeService.addFault({ method: "PUT", path: `/self/folders/${SEED_FOLDERS.sharedWithMany}`, delayMs: 1_000, times: 1 });
  await confirm.getByRole("button", { name: "Stop sharing" }).click();
  await expect(confirm.getByRole("button", { name: "Stopping..." })).toBeVisible();
  await expect(page.getByText("Folder is no longer shared")).toBeVisible();
  await expect(confirm).toHaveCount(0);
  // The reloaded folder is private now: its owner may share it again.
  await expect(page.getByRole("button", { name: "Share this folder" })).toBeVisible();
  expect(requestsTo(fakeService, "GET", `/self/folders/${SEED_FOLDERS.sharedWithMany}`).length).toBe(2);
});

test.describe("failed loads", () => {
  test("a failed first load offers Try again instead of an empty folder", async ({ page, openApp, fakeService }) => {
    fakeService.addFault({ method: "GET", path: `/self/folders/${SEED_FOLDERS.instructorPrivate}`, status: 500, times: 1 });
    addSession(fakeService, "draft-1", "Draft One", SEED_FOLDERS.instructorPrivate);
    await openAs(page, fakeService, openApp, "instructor", `/folder/${SEED_FOLDERS.instructorPrivate}`);
    const failure = page.getByRole("alert").filter({ hasText: "Something went wrong" });
    await expect(failure).toBeVisible();
    await expect(page.getByText("No sessions in this folder.")).toHaveCount(0);
    await failure.getByRole("button", { name: "Try again" }).click();
    await expect(page.getByRole("row", { name: "Draft One" })).toBeVisible();
    await expect(failure).toHaveCount(0);
  });

  test("a failed later load keeps what was shown", async ({ page, openApp, fakeService }) => {
    await openAs(page, fakeService, openApp, "instructor", `/folder/${SEED_FOLDERS.sharedWithMany}`);
    await expect(page.getByRole("row", { name: "Series: Opening Lecture" })).toBeVisible();
    fakeService.addFault({ method: "GET", path: `/self/folders/${SEED_FOLDERS.sharedWithMany}`, status: 500, times: 1 });
    await page.getByRole("button", { name: "Stop sharing this folder and make it private" }).click();
    await page.getByRole("dialog", { name: "Stop sharing this folder?" }).getByRole("button", { name: "Stop sharing" }).click();
    await expect(page.getByText("Folder is no longer shared")).toBeVisible();
    await expect.poll(() => requestsTo(fakeService, "GET", `/self/folders/${SEED_FOLDERS.sharedWithMany}`).at(-1)?.status).toBe(500);
    await expect(page.getByRole("heading", { name: "Lecture Series (shared)" })).toBeVisible();
    await expect(page.getByRole("row", { name: "Series: Opening Lecture" })).toBeVisible();
  });
});

test("sessions past the first 1000 of the list still get their uploads", async ({ page, openApp, fakeService }) => {
  // 1100 newer loose sessions push the folder's one to the second list page.
  for (let n = 0; n < 1_100; n += 1) addSession(fakeService, `loose-${n}`, `Loose ${n}`, "", { folderId: null, createdAt: `2025-02-01T09:00:00.${String(n).padStart(3, "0")}Z` });
  addSession(fakeService, "old-one", "Old One", SEED_FOLDERS.instructorPrivate, {
    uploads: [{ id: "old-pdf", sessionId: "old-one", type: "vt-document", filename: "notes.pdf", mimeType: "application/pdf", sizeBytes: 1, duration: null, status: "upload-complete", createdAt: AT, updatedAt: AT, deletedAt: null }],
  });
  await openAs(page, fakeService, openApp, "instructor", `/folder/${SEED_FOLDERS.instructorPrivate}`);
  const row = page.getByRole("row", { name: "Old One" });
  await expect(row.getByRole("img", { name: "PDF" })).toBeVisible();
  await expect(row.getByRole("cell", { name: "1/5" })).toBeVisible();
  expect(requestsTo(fakeService, "GET", "/self/sessions/list").map((entry) => entry.query.currentPage)).toEqual(["1", "2"]);
});
