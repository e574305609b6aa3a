import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { logInThroughPage } from "../shell/support.ts";
import { choosePageSize, expect, numbered, openAs, rowTitles, setStudentSessions, upload } from "./support.ts";

const tooltipText = (page: Page) => page.locator("[data-slot='tooltip-content']").first();

test.describe("sessions page: rows, sorting, keyboard", () => {
  test("Name sorts ascending, descending, then back to the server order, with tooltips saying the next step", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, [
      { id: "c", title: "Charlie", hour: 0 },
      { id: "a", title: "alpha", hour: 1 },
      { id: "b", title: "Bravo", hour: 2 },
    ]);
    await openAs(page, fakeService, openApp, "/sessions");
    await expect(page.getByRole("heading", { name: "My sessions" })).toBeVisible();
    await expect.poll(() => rowTitles(page)).toEqual(["Bravo", "alpha", "Charlie"]);

    const header = page.getByRole("button", { name: "Sort by Name" });
    const cell = page.getByRole("columnheader", { name: "Sort by Name" });
    const steps = [
      { tooltip: "Sort by Name", sort: "none", rows: ["Bravo", "alpha", "Charlie"] },
      { tooltip: "Sort Name descending", sort: "ascending", rows: ["alpha", "Bravo", "Charlie"] },
      { tooltip: "Clear Name sort", sort: "descending", rows: ["Charlie", "Bravo", "alpha"] },
      { tooltip: "Sort by Name", sort: "none", rows: ["Bravo", "alpha", "Charlie"] },
    ];
    for (const [index, step] of steps.entries()) {
      if (index > 0) await header.click();
      await expect.poll(() => rowTitles(page)).toEqual(step.rows);
      await expect(cell).toHaveAttribute("aria-sort", step.sort);
      await page.mouse.move(0, 0);
      await header.hover();
      await expect(tooltipText(page)).toHaveText(step.tooltip);
    }
  });

  test("rows show the shown duration, the media icon and the supplementary count", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, [
      { id: "mixed", title: "Mixed", hour: 3, uploads: (id) => [upload(id, 1, "audio/mp4", 0), upload(id, 2, "application/pdf", 5_000)] },
      { id: "slides", title: "Slides only", hour: 2, uploads: (id) => [upload(id, 1, "application/pdf", null)] },
      { id: "many", title: "Many files", hour: 1, uploads: (id) => [upload(id, 1, "application/pdf", null), upload(id, 2, "application/pdf", null), upload(id, 3, "audio/mp4", 61_000)] },
    ]);
    await openAs(page, fakeService, openApp, "/sessions");
    await expect(page.getByRole("row", { name: "Mixed, 0:05" })).toBeVisible();
    await expect(page.getByRole("row", { name: "Slides only", exact: true }).getByRole("img", { name: "PDF" })).toBeVisible();
    const many = page.getByRole("row", { name: "Many files, 1:01" });
    await expect(many.getByRole("img", { name: "Audio" })).toBeVisible();
    await expect(many.getByText("2/5")).toBeVisible();
  });

  test("keyboard: Space selects, Right enters the row, Escape leaves, Enter opens the session", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, numbered("Talk", 2));
    await openAs(page, fakeService, openApp, "/sessions");
    const row = page.getByRole("row", { name: "Talk 02" });
    await row.focus();
    await page.keyboard.press("Space");
    await expect(row.getByRole("checkbox", { name: "Select Talk 02" })).toBeChecked();
    await expect(page.getByRole("toolbar", { name: "Selection actions" })).toContainText("1 selected");
    await page.keyboard.press("ArrowRight");
    await expect(row.getByRole("checkbox", { name: "Select Talk 02" })).toBeFocused();
    await page.keyboard.press("Tab");
    await expect(row.getByRole("button", { name: "More options for 'Talk 02'" })).toBeFocused();
    await page.keyboard.press("Escape");
    await expect(row).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(page).toHaveURL(/\/session\/talk-2$/);
  });

  test("scrolling under a resting pointer: the row beneath it is highlighted once the list settles, and a click straight after a wheel step opens a row", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, numbered("Talk", 50));
    await page.setViewportSize({ width: 1280, height: 600 });
    await openAs(page, fakeService, openApp, "/sessions");
    await choosePageSize(page, 50);
    const main = page.locator("main#main-content");
    const box = (await main.boundingBox())!;
    const pointer = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(pointer.x, pointer.y);
    // Whether the list was marked as scrolling at any moment (the mark lasts only a moment).
    await page.evaluate(() => {
      const seen = window as unknown as { markedScrolling: boolean };
      seen.markedScrolling = false;
      new MutationObserver((records) => {
        if (records.some((record) => (record.target as Element).hasAttribute("data-scrolling"))) seen.markedScrolling = true;
      }).observe(document.body, { subtree: true, attributeFilter: ["data-scrolling"] });
    });
    await page.mouse.wheel(0, 360);
    await expect.poll(() => main.evaluate((element) => element.scrollTop)).toBeGreaterThan(0);
    await expect.poll(() => page.evaluate(() => (window as unknown as { markedScrolling: boolean }).markedScrolling)).toBe(true);

    const hovered = page.locator("tbody tr[aria-label]:hover");
    const unlit = "rgba(0, 0, 0, 0)";
    await expect(hovered).toHaveCount(1);
    await expect(page.locator("[data-scrolling]")).toHaveCount(0);
    await expect(hovered).not.toHaveCSS("background-color", unlit);
    // The highlight is the one the list holds back while it is marked as scrolling.
    const list = page.getByRole("table", { name: "My sessions" });
    await list.evaluate((element) => (element.dataset.scrolling = ""));
    await expect(hovered).toHaveCSS("background-color", unlit);
    await list.evaluate((element) => delete element.dataset.scrolling);
    await expect(hovered).not.toHaveCSS("background-color", unlit);

    // A click while the list is marked as scrolling still reaches its row. The wheel step's
    // scroll is animated: the click waits for it to come to rest, since a press and a release
    // that land on two different rows make a click on neither, in any browser.
    await page.mouse.wheel(0, 120);
    await page.waitForFunction(
      (selector) =>
        new Promise<boolean>((resolve) => {
          const scroller = document.querySelector(selector)!;
          const before = scroller.scrollTop;
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(scroller.scrollTop === before)));
        }),
      "main#main-content",
    );
    await list.evaluate((element) => (element.dataset.scrolling = ""));
    await page.mouse.click(pointer.x, pointer.y);
    await expect(page).toHaveURL(/\/session\/talk-\d+$/);
  });

  test("Copy desktop link copies the deep link and says so only once it is written", async ({ page, context, openApp, fakeService, app }) => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(app.url("/")).origin });
    setStudentSessions(fakeService, [{ id: "deep-1", title: "Deep" }]);
    await openAs(page, fakeService, openApp, "/sessions");
    await page.getByRole("button", { name: "More options for 'Deep'" }).click();
    await page.getByRole("menuitem", { name: "Copy desktop link" }).click();
    await expect(page.getByText("Desktop link copied to clipboard")).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("vantrel://session/deep-1");
  });
});

test.describe("sessions page in the desktop host", () => {
  test.use({ desktopHost: true });
  test("the actions menu has no desktop link", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, [{ id: "deep-1", title: "Deep" }]);
    await openApp("/login");
    await logInThroughPage(page);
    await page.evaluate(() => {
      history.pushState({}, "", "/sessions");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await page.getByRole("button", { name: "More options for 'Deep'" }).click();
    await expect(page.getByRole("menuitem", { name: "Copy Session ID" })).toBeVisible();
    await expect(page.getByRole("menuitem", { name: "Copy desktop link" })).toHaveCount(0);
  });
});

test.describe("sessions page search", () => {
  const searchUrls = (fakeService: { requests(): { url: string; path: string }[] }) =>
    fakeService.requests().filter((request) => request.path === "/self/sessions/list" && request.url.includes("search=")).map((request) => new URL(request.url, "http://x").searchParams);

  test("a late answer to an older query never shows; loading rows stay until the newer answer", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, [...numbered("Biology", 3), ...numbered("Chemistry", 2).map((spec, index) => ({ ...spec, hour: 10 + index }))]);
    await openAs(page, fakeService, openApp, "/sessions");
    await expect(page.getByRole("row", { name: "Chemistry 02" })).toBeVisible();
    // Record every row title ever drawn, so a flash of the older answer would be caught.
    await page.evaluate(() => {
      const seen = new Set<string>();
      (window as unknown as { seenRows: Set<string> }).seenRows = seen;
      new MutationObserver(() => document.querySelectorAll("tbody tr[aria-label]").forEach((row) => seen.add(row.getAttribute("aria-label")!))).observe(document.body, { subtree: true, childList: true });
    });
    const field = page.getByRole("searchbox", { name: "Search folders and sessions" });
    fakeService.addFault({ path: "/self/sessions/list", delayMs: 4_000, times: 1 });
    const olderAnswer = page.waitForResponse((response) => response.url().includes("search=Biology"));
    const olderAsked = page.waitForRequest((request) => request.url().includes("search=Biology"));
    await field.fill("Biology");
    await olderAsked;
    fakeService.addFault({ path: "/self/sessions/list", delayMs: 1_500, times: 1 });
    const newerAsked = page.waitForRequest((request) => request.url().includes("search=Chemistry"));
    await field.fill("Chemistry");
    await newerAsked;
    await expect(page.getByRole("status", { name: "Loading..." })).toBeVisible();
    await expect(page.getByRole("row", { name: "Chemistry 01" })).toBeVisible();
    await olderAnswer;
    await expect.poll(() => rowTitles(page)).toEqual(["Chemistry 02", "Chemistry 01"]);
    const seen = await page.evaluate(() => [...(window as unknown as { seenRows: Set<string> }).seenRows]);
    expect(seen.filter((title) => title.startsWith("Biology"))).toEqual([]);
  });

  test("while searching Notes status cannot sort; Name sorts on the server from page 1", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, numbered("Lecture", 12));
    await openAs(page, fakeService, openApp, "/sessions");
    await page.getByRole("searchbox", { name: "Search folders and sessions" }).fill("Lecture");
    await expect(page.getByRole("row", { name: "Lecture 12" })).toBeVisible();
    const notes = page.getByRole("button", { name: "Sorting by this column is unavailable while searching" });
    await expect(notes).toHaveCount(2);
    await expect(notes.first()).toBeDisabled();
    await page.getByRole("button", { name: "Next page" }).click();
    await expect(page.getByText("Page 2 of 3")).toBeVisible();
    await page.getByRole("button", { name: "Sort by Name" }).click();
    await expect.poll(() => rowTitles(page)).toEqual(["Lecture 01", "Lecture 02", "Lecture 03", "Lecture 04", "Lecture 05"]);
    const last = searchUrls(fakeService).at(-1)!;
    expect([last.get("orderBy"), last.get("order"), last.get("currentPage"), last.get("search")]).toEqual(["title", "asc", "1", "Lecture"]);
    await expect(page.getByText("Page 1 of 3")).toBeVisible();
  });

  for (const [count, footer] of [[45, "Page 1 of 3"], [20, null]] as const) {
    test(`${count} results at page size 20 ${footer ? `show "${footer}"` : "show no footer"}`, async ({ page, openApp, fakeService }) => {
      setStudentSessions(fakeService, [...numbered("Match", count), ...numbered("Other", 30, { hour: 100 })]);
      await openAs(page, fakeService, openApp, "/sessions");
      await choosePageSize(page, 20);
      await page.getByRole("searchbox", { name: "Search folders and sessions" }).fill("match");
      await expect(page.getByRole("row", { name: `Match ${count}` })).toBeVisible();
      await expect.poll(() => rowTitles(page).then((titles) => titles.length)).toBe(20);
      if (footer) await expect(page.getByText(footer)).toBeVisible();
      else await expect(page.getByRole("combobox", { name: "Sessions per page" })).toHaveCount(0);
    });
  }

  test("a failed search with nothing held says so; a later failure keeps the earlier results", async ({ page, openApp, fakeService }) => {
    setStudentSessions(fakeService, [...numbered("Biology", 2), ...numbered("Botany", 2)]);
    await openAs(page, fakeService, openApp, "/sessions");
    await expect(page.getByRole("row", { name: "Botany 02" })).toBeVisible();
    const field = page.getByRole("searchbox", { name: "Search folders and sessions" });
    fakeService.addFault({ path: "/self/sessions/list", status: 503, times: 1 });
    await field.fill("Biology");
    await expect(page.getByText("Search could not be completed")).toBeVisible();
    await expect(page.getByText("Something went wrong while searching. Check your connection and try again.")).toBeVisible();

    await field.fill("Bio");
    await expect(page.getByRole("row", { name: "Biology 02" })).toBeVisible();
    fakeService.addFault({ path: "/self/sessions/list", status: 503, times: 1 });
    await field.fill("Bot");
    await expect.poll(() => searchUrls(fakeService).length).toBe(3);
    await expect(page.getByRole("status", { name: "Loading..." })).toHaveCount(0);
    expect(await rowTitles(page)).toEqual(["Biology 02", "Biology 01"]);
    await expect(page.getByText("Search could not be completed")).toHaveCount(0);

    await field.fill("nothing like it");
    await expect(page.getByText("Nothing matched 'nothing like it'.")).toBeVisible();
    await page.getByRole("button", { name: "Clear search" }).click();
    await expect(field).toHaveValue("");
    await expect(page.getByRole("row", { name: "Botany 02" })).toBeVisible();
  });
});
