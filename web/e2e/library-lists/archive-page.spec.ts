import { test } from "../support/fixtures.ts";
import { addArchivedFolders, choosePageSize, expect, numbered, openAs, removeSeededFolders, rowTitles, setStudentSessions } from "./support.ts";

const FOLDERS = ["Folder A", "Folder B", "Folder C", "Folder D"];

test.describe("archive", () => {
  test("4 folders and 9 sessions by 5: folders first, then sessions; page size and search return to page 1", async ({ page, openApp, fakeService }) => {
    removeSeededFolders(fakeService);
    setStudentSessions(fakeService, [...numbered("Old", 9, { archived: true }), { id: "live", title: "Old but live", hour: 20 }]);
    addArchivedFolders(fakeService, FOLDERS);
    await openAs(page, fakeService, openApp, "/archive");
    await expect(page.getByRole("table", { name: "Archive" })).toBeVisible();
    await expect(page.getByText("13 total")).toBeVisible();
    await choosePageSize(page, 5);
    // The server lists newest first: Old 09 ... Old 01.
    await expect.poll(() => rowTitles(page)).toEqual([...FOLDERS, "Old 09"]);
    await page.getByRole("button", { name: "Next page" }).click();
    await expect.poll(() => rowTitles(page)).toEqual(["Old 08", "Old 07", "Old 06", "Old 05", "Old 04"]);
    await page.getByRole("button", { name: "Next page" }).click();
    await expect(page.getByText("Page 3 of 3")).toBeVisible();
    await expect.poll(() => rowTitles(page)).toEqual(["Old 03", "Old 02", "Old 01"]);
    await choosePageSize(page, 10);
    await expect(page.getByText("Page 1 of 2")).toBeVisible();
    await expect.poll(() => rowTitles(page)).toEqual([...FOLDERS, ...["09", "08", "07", "06", "05", "04"].map((n) => `Old ${n}`)]);

    await page.getByRole("button", { name: "Next page" }).click();
    await page.getByRole("searchbox", { name: "Search archive..." }).fill(" OLD 0");
    await expect.poll(() => rowTitles(page)).toEqual(["09", "08", "07", "06", "05", "04", "03", "02", "01"].map((n) => `Old ${n}`));
    await expect(page.getByRole("button", { name: "Next page" })).toHaveCount(0);
    for (const anchor of ["archive-list", "archive-search", "archive-view-toggle"]) await expect(page.locator(`[data-tour='${anchor}']`)).toBeVisible();
  });

  test("120 archived sessions list the first 100", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, Array.from({ length: 120 }, (_, index) => ({ id: `a-${index}`, title: `Archived ${index}`, hour: index, archived: true })));
    await openAs(page, fakeService, openApp, "/archive");
    await expect(page.getByText("101 total")).toBeVisible();
    const request = fakeService.requests().find((entry) => entry.path === "/self/sessions/list")!;
    expect(Object.fromEntries(new URL(request.url, "http://x").searchParams)).toMatchObject({ perPage: "100", currentPage: "1", includeArchived: "only", includeSessionsInFolders: "include" });
  });

  test("restoring a session sends it back to the sessions list; a failure keeps it selectable", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, [{ id: "back", title: "Coming back", archived: true }, { id: "stays", title: "Staying", archived: true, hour: 5 }, { id: "live", title: "Live one" }]);
    await openAs(page, fakeService, openApp, "/sessions");
    await expect(page.getByRole("row", { name: "Live one" })).toBeVisible();
    await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Archive" }).click();
    await expect(page).toHaveURL(/\/archive$/);

    fakeService.addFault({ method: "PUT", path: "/self/sessions/stays/unarchive", status: 500, times: 1 });
    await page.getByRole("button", { name: "Restore session 'Staying'" }).click();
    await expect(page.getByText("Could not restore session. Please try again.")).toBeVisible();
    const staying = page.getByRole("checkbox", { name: "Select Staying" });
    await staying.check();
    await expect(staying).toBeChecked();
    await expect(page.getByRole("button", { name: "Restore session 'Staying'" })).toBeEnabled();

    await page.getByRole("button", { name: "Restore session 'Coming back'" }).click();
    await expect(page.getByText("Session restored")).toBeVisible();
    await expect(page.getByRole("row", { name: "Coming back" })).toHaveCount(0);
    expect(fakeService.requests().some((entry) => entry.method === "PUT" && entry.path === "/self/sessions/back/unarchive")).toBe(true);

    // Bulk restore empties the selection before the requests answer.
    fakeService.addFault({ method: "PUT", path: "/self/sessions/stays/unarchive", delayMs: 1_500, times: 1 });
    await page.getByRole("toolbar", { name: "Selection actions" }).getByRole("button", { name: "Restore" }).click();
    await expect(page.getByRole("toolbar", { name: "Selection actions" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "Restore session 'Staying'" })).toBeDisabled();
    await expect(page.getByRole("row", { name: "Staying" })).toHaveCount(0);

    await page.goBack();
    await expect(page).toHaveURL(/\/sessions$/);
    await expect(page.getByRole("row", { name: "Coming back" })).toBeVisible();
    await expect(page.getByRole("row", { name: "Staying" })).toBeVisible();
  });

  test("restoring a folder takes it out of the archive", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, []);
    await openAs(page, fakeService, openApp, "/archive");
    await page.getByRole("button", { name: "Restore folder 'Last Term'" }).click();
    await expect(page.getByText("Folder restored")).toBeVisible();
    await expect(page.getByText("Archive is empty.")).toBeVisible();
  });
});
