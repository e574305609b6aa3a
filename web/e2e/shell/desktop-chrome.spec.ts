import { test } from "../support/fixtures.ts";
import { expect, logInThroughPage, pathOf } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.describe("in a plain browser", () => {
  test("no title bar and no drag strip are drawn", async ({ page, openApp }) => {
    await openApp("/login");
    await expect(page.getByRole("heading", { name: "Login" })).toBeVisible();
    await expect(page.locator("[data-vt-drag-region]")).toHaveCount(0);
    await logInThroughPage(page);
    await expect(page.getByRole("banner", { name: "Application title bar" })).toHaveCount(0);
    await expect(page.getByRole("searchbox", { name: "Search folders and sessions" })).toBeVisible();
  });
});

test.describe("with the fake desktop host", () => {
  test.use({ desktopHost: true });

  test("the title bar mirrors the history: back then a push drops the forward entries", async ({ page, openApp, host }) => {
    host!.handle("plugin:window|is_decorated", () => false);
    host!.handle("plugin:window|is_maximized", () => false);
    await openApp("/login");
    await expect(page.locator('[data-slot="window-drag-strip"]')).toHaveAttribute("aria-hidden", "true");
    await expect(page.getByRole("button", { name: "Minimize" })).toBeVisible();
    await logInThroughPage(page);

    const bar = page.getByRole("banner", { name: "Application title bar" });
    await expect(bar).toBeVisible();
    await expect(bar.getByRole("searchbox", { name: "Search folders and sessions" })).toBeVisible();
    await expect(bar.getByRole("button", { name: "Close" })).toBeVisible();
    const back = bar.getByRole("button", { name: "Go back" });
    const forward = bar.getByRole("button", { name: "Go forward" });

    await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Archive" }).click();
    await expect(bar.getByText("Archive", { exact: true })).toBeVisible();
    await back.click();
    await expect.poll(() => pathOf(page)).toBe("/dashboard");
    await expect(forward).toBeEnabled();

    await page.getByRole("button", { name: /^Account - / }).click();
    await page.getByRole("menuitem", { name: "View my profile" }).click();
    await expect(bar.getByText("Profile", { exact: true })).toBeVisible();
    await expect(forward).toBeDisabled();
    await expect(back).toBeEnabled();

    await bar.getByRole("button", { name: "Navigation history" }).click();
    const items = page.getByRole("menuitem");
    await expect(items).toHaveText(["Profile", "Dashboard"]);
    await expect(items.first()).toHaveAttribute("aria-current", "page");
    await items.last().click();
    await expect.poll(() => pathOf(page)).toBe("/dashboard");
  });

  test("a burst of resizes reads the maximised state once, 150 ms after the last", async ({ page, openApp, host }) => {
    host!.handle("plugin:window|is_decorated", () => false);
    host!.handle("plugin:window|is_maximized", () => true);
    await page.clock.install();
    await openApp("/login");
    await expect(page.getByRole("button", { name: "Restore" })).toBeVisible();
    const reads = () => host!.callsOf("plugin:window|is_maximized").length;
    const before = reads();

    // The page's time stands still from here on, except when the test moves it.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
    for (let index = 0; index < 5; index += 1) {
      await host!.emit("window://resized", { width: 800 + index, height: 600 });
      await page.clock.runFor(50);
    }
    await page.clock.runFor(99);
    expect(reads()).toBe(before);
    await page.clock.runFor(2);
    await expect.poll(reads).toBe(before + 1);
  });

  test("the window buttons call the host", async ({ page, openApp, host }) => {
    host!.handle("plugin:window|is_decorated", () => false);
    for (const cmd of ["minimize", "toggle_maximize", "close"] as const) host!.handle(`plugin:window|${cmd}`, () => null);
    await openApp("/");
    for (const [name, cmd] of [
      ["Minimize", "minimize"],
      ["Maximize", "toggle_maximize"],
      ["Close", "close"],
    ] as const) {
      await page.getByRole("button", { name, exact: true }).click();
      await expect.poll(() => host!.callsOf(`plugin:window|${cmd}`).length).toBe(1);
    }
  });

  test("a decorated window gets no window buttons", async ({ page, openApp, host }) => {
    host!.handle("plugin:window|is_decorated", () => true);
    await openApp("/");
    await expect(page.getByRole("heading", { name: "Welcome to Vantrel" })).toBeVisible();
    await expect.poll(() => host!.callsOf("plugin:window|is_decorated").length).toBe(1);
    await expect(page.getByRole("button", { name: "Minimize" })).toHaveCount(0);
  });

  test("a failed decoration query keeps the Linux default of drawing the buttons", async ({ page, openApp, host }) => {
    host!.failAlways("plugin:window|is_decorated", "no window");
    await openApp("/");
    await expect(page.getByRole("heading", { name: "Welcome to Vantrel" })).toBeVisible();
    await expect.poll(() => host!.callsOf("plugin:window|is_decorated").length).toBe(1);
    await expect(page.getByRole("button", { name: "Minimize" })).toBeVisible();
  });

  test("screenshots of the login page and the signed-in layout", async ({ page, openApp, host }, testInfo) => {
    host!.handle("plugin:window|is_decorated", () => false);
    host!.handle("plugin:window|is_maximized", () => false);
    await page.setViewportSize({ width: 1280, height: 800 });
    await openApp("/login");
    await expect(page.getByRole("heading", { name: "Login" })).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath("login.png") });
    await logInThroughPage(page);
    await expect(page.getByRole("banner", { name: "Application title bar" })).toBeVisible();
    await page.mouse.move(640, 700);
    await page.waitForTimeout(0);
    await page.screenshot({ path: testInfo.outputPath("dashboard.png") });
  });
});
