// The signed-in layout at real widths: what stays in view and where the focus goes.
import { readFile, readdir } from "node:fs/promises";
import { join } from "node:path";
import { test } from "../support/fixtures.ts";
import { APP_BUILD_DIR } from "../support/paths.ts";
import { expect, logInThroughPage, seedStoredSignIn } from "./support.ts";

test("the build holds one compiled copy of the stylesheet", async () => {
  const assets = join(APP_BUILD_DIR, "assets");
  const sheets = (await readdir(assets)).filter((name) => name.endsWith(".css"));
  const withTailwind = [];
  for (const name of sheets) if ((await readFile(join(assets, name), "utf8")).includes("tailwindcss v")) withTailwind.push(name);
  expect(withTailwind).toHaveLength(1);
});

test.describe("the connection notices", () => {
  for (const width of [1280, 400]) {
    test(`at ${width} px they show inside the viewport, over the content`, async ({ page, openApp, fakeService }) => {
      await page.setViewportSize({ width, height: 720 });
      await seedStoredSignIn(page, fakeService, "student");
      await openApp("/dashboard");
      await expect(page.getByRole("main")).toBeVisible();

      await page.context().setOffline(true);
      const offline = page.getByRole("status").filter({ hasText: "You're offline. Some features may not be available until you reconnect." });
      await expect(offline).toBeInViewport({ ratio: 1 });

      await page.context().setOffline(false);
      await expect(page.getByRole("status").filter({ hasText: "You're back online!" })).toBeInViewport({ ratio: 1 });
    });
  }
});

test("the stored reading preferences size the notes and pick their bullet", async ({ page, openApp, fakeService }) => {
  await page.addInitScript(() => {
    if (!localStorage.getItem("vt-ui")) localStorage.setItem("vt-ui", JSON.stringify({ state: { textSize: "x-large", bulletStyle: "dash" }, version: 1 }));
  });
  await seedStoredSignIn(page, fakeService, "student");
  await openApp("/dashboard");
  await expect(page.getByRole("main")).toBeVisible();

  const notes = () =>
    page.evaluate(() => {
      const box = document.createElement("div");
      box.className = "tiptap";
      box.innerHTML = "<ul><li>point</li></ul>";
      document.body.append(box);
      const item = box.querySelector("li")!;
      const seen = { size: getComputedStyle(box).fontSize, list: getComputedStyle(box.querySelector("ul")!).listStyleType, marker: getComputedStyle(item, "::marker").content };
      box.remove();
      return seen;
    });
  // 11 pt times 1.5; the dash replaces the list's own marker.
  await expect.poll(notes).toEqual({ size: "22px", list: "none", marker: '"–  "' });

  await page.evaluate(() => {
    localStorage.setItem("vt-ui", JSON.stringify({ state: { textSize: "medium", bulletStyle: "square" }, version: 1 }));
  });
  await page.reload();
  await expect(page.getByRole("main")).toBeVisible();
  await expect.poll(notes).toEqual({ size: "14.6667px", list: "square", marker: "normal" });
});

test("the skip link is the first Tab stop, drawn with the focus ring; a change of path focuses the content", async ({ page, openApp, fakeService }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await openApp("/dashboard");
  await expect(page.getByRole("main")).toBeVisible();

  await page.keyboard.press("Tab");
  const skip = page.getByRole("link", { name: "Skip to content" });
  await expect(skip).toBeFocused();
  expect(await skip.evaluate((link) => [getComputedStyle(link).outlineStyle, getComputedStyle(link).boxShadow !== "none"])).toEqual(["none", true]);
  await page.keyboard.press("Enter");
  await expect(page.getByRole("main")).toBeFocused();

  await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Archive" }).click();
  await expect(page).toHaveURL(/\/archive$/);
  await expect(page.getByRole("main")).toBeFocused();
});

test.describe("narrow windows", () => {
  for (const width of [600, 400]) {
    test(`at ${width} px the open menu ends at the window's bottom edge, the account button in view`, async ({ page, openApp, fakeService }) => {
      await page.setViewportSize({ width, height: 640 });
      await seedStoredSignIn(page, fakeService, "student");
      await openApp("/dashboard");
      await page.getByRole("button", { name: "Toggle navigation" }).click();
      const menu = page.getByRole("complementary", { name: "Main navigation" });
      await expect(menu).toBeVisible();
      expect((await menu.boundingBox())!.y + (await menu.boundingBox())!.height).toBeLessThanOrEqual(640);
      await expect(page.getByRole("button", { name: "Account - Sam Student" })).toBeInViewport({ ratio: 1 });
    });
  }
});

test.describe("in the desktop host at 700 px", () => {
  test.use({ desktopHost: true });

  test("the title bar stays in view and usable above the narrow-window bar and its menu", async ({ page, openApp, host }) => {
    host!.handle("plugin:window|is_decorated", () => false);
    host!.handle("plugin:window|is_maximized", () => false);
    host!.handle("plugin:window|minimize", () => null);
    await page.setViewportSize({ width: 700, height: 720 });
    await openApp("/login");
    await logInThroughPage(page);

    const bar = page.getByRole("banner", { name: "Application title bar" });
    const uncovered = async () => {
      for (const name of ["Minimize", "Maximize", "Close"]) {
        const button = bar.getByRole("button", { name });
        await expect(button).toBeInViewport({ ratio: 1 });
        const box = (await button.boundingBox())!;
        // What a click at the button's centre would hit.
        const hit = await page.evaluate(([x, y]) => document.elementFromPoint(x!, y!)?.closest("button")?.getAttribute("aria-label"), [box.x + box.width / 2, box.y + box.height / 2]);
        expect(hit, name).toBe(name);
      }
    };
    await uncovered();
    await page.getByRole("button", { name: "Toggle navigation" }).click();
    await expect(page.getByRole("complementary", { name: "Main navigation" })).toBeVisible();
    await uncovered();
    await bar.getByRole("button", { name: "Minimize" }).click();
    await expect.poll(() => host!.callsOf("plugin:window|minimize").length).toBe(1);
  });
});

test("assigned note-taking work puts a student in note-taker mode: home, keys and sidebar follow", async ({ page, openApp, fakeService }) => {
  const assigned = { id: "assigned-1", title: "Assigned lecture", createdAt: "2026-01-05T10:00:00.000Z", updatedAt: "2026-01-05T10:00:00.000Z", originalCreatedAt: "2026-01-05T10:00:00.000Z" };
  fakeService.addFault({ method: "GET", path: "/self/sessions/list/notetaker", status: 200, body: { status: "success", data: [assigned] } });
  await seedStoredSignIn(page, fakeService, "student");
  await openApp("/dashboard");

  const navigation = page.getByRole("navigation", { name: "Site navigation" });
  await expect(navigation.getByRole("button", { name: "Archive" })).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Create new" })).toHaveCount(0);

  await page.getByRole("main").focus();
  await page.keyboard.press("g");
  await page.keyboard.press("a");
  await expect(page).toHaveURL(/\/dashboard$/);
  await page.keyboard.press("g");
  await page.keyboard.press("h");
  await expect(page).toHaveURL(/\/notetaker-dashboard$/);
});

test("the sidebar collapses and expands, and a drag of its edge sets a width that is kept within bounds and stored", async ({ page, openApp, fakeService }) => {
  await page.setViewportSize({ width: 1280, height: 720 });
  await seedStoredSignIn(page, fakeService, "student");
  await openApp("/dashboard");
  const sidebar = page.getByRole("complementary", { name: "Main navigation" });
  const width = async () => Math.round((await sidebar.boundingBox())!.width);
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("vt-ui") ?? "{}").state ?? {});
  await expect.poll(width).toBe(320);

  await page.getByRole("button", { name: "Collapse sidebar" }).click();
  await expect.poll(width).toBe(72);
  expect(await stored()).toMatchObject({ sidebarCollapsed: true });
  await page.getByRole("button", { name: "Expand sidebar" }).click();
  await expect.poll(width).toBe(320);

  const drag = async (by: number) => {
    const handle = (await page.locator('[data-slot="sidebar-resize-handle"]').boundingBox())!;
    const y = handle.y + handle.height / 2;
    await page.mouse.move(handle.x + handle.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(handle.x + handle.width / 2 + by / 2, y);
    await page.mouse.move(handle.x + handle.width / 2 + by, y);
    await page.mouse.up();
  };
  await drag(100);
  await expect.poll(width).toBe(420);
  expect(await stored()).toMatchObject({ sidebarWidth: 420, sidebarCollapsed: false });
  await drag(-400);
  await expect.poll(width).toBe(260);
  await drag(600);
  await expect.poll(width).toBe(560);
  await page.reload();
  await expect.poll(width).toBe(560);
});

test("the brand and account buttons take the kit's focus ring, not the browser's outline", async ({ page, openApp, fakeService }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await openApp("/dashboard");
  await expect(page.getByRole("main")).toBeVisible();
  const ring = (name: string) => page.getByRole("button", { name }).evaluate((button) => [getComputedStyle(button).outlineStyle, getComputedStyle(button).boxShadow !== "none"]);
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await expect(page.getByRole("button", { name: "Go to dashboard" })).toBeFocused();
  expect(await ring("Go to dashboard")).toEqual(["none", true]);
  await page.getByRole("button", { name: "Account - Sam Student" }).focus();
  expect(await ring("Account - Sam Student")).toEqual(["none", true]);
});
