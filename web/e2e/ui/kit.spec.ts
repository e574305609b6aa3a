// The kit's fixture page (e2e/ui/kit.html) in Chromium: dialogs and focus, the offline banner,
// the error boundary, toasts, and screenshots of the controls in both themes.
import { expect, test } from "../support/fixtures.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const KIT = "/e2e/ui/kit.html";

test.describe("the kit fixture", () => {
  for (const theme of ["light", "dark"] as const) {
    test(`draws the controls in the ${theme} theme`, async ({ page, openApp }, testInfo) => {
      test.slow(); // full-page screenshots are slow on a busy machine
      const errors: string[] = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.setViewportSize({ width: 1100, height: 900 });
      await openApp(theme === "dark" ? `${KIT}?theme=dark` : KIT);
      await expect(page.getByRole("heading", { name: "Kit" })).toBeVisible();
      expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(theme === "dark");

      // Every control of the page is a kit part; keyboard focus draws the ring.
      expect(await page.locator("main button").count()).toBeGreaterThan(20);
      expect(await page.locator("main :is(button, input, textarea):not([data-slot])").count()).toBe(0);
      await page.keyboard.press("Tab");
      const focused = page.locator("main button").first();
      await expect(focused).toBeFocused();
      expect(await focused.evaluate((el) => getComputedStyle(el).boxShadow)).not.toBe("none");

      // The sizes the designs ask for.
      const box = async (selector: string) => (await page.locator(selector).first().boundingBox())!;
      expect((await box('[data-slot="button"][data-size="default"]')).height).toBe(40);
      expect((await box('[data-slot="button"][data-size="lg"]')).height).toBe(48);
      expect((await box('[data-slot="button"][data-size="icon"]')).width).toBe(44);
      expect((await box('[data-slot="input"]')).height).toBe(44);
      expect(await box('[data-slot="switch"]')).toMatchObject({ width: 36, height: 20 });

      await page.screenshot({ path: testInfo.outputPath(`kit-${theme}.png`), fullPage: true });
      await page.getByRole("button", { name: "Raise 5 toasts" }).click();
      await expect(page.locator('[data-sonner-toast][data-visible="true"]')).toHaveCount(3);
      await page.mouse.move(0, 0);
      await page.screenshot({ path: testInfo.outputPath(`kit-${theme}-toasts.png`), clip: { x: 700, y: 700, width: 400, height: 200 } });
      await page.getByRole("button", { name: "New folder" }).click();
      await expect(page.getByRole("dialog")).toBeVisible();
      await page.screenshot({ path: testInfo.outputPath(`kit-${theme}-dialog.png`) });
      expect(errors).toEqual([]);
    });
  }

  test("link buttons sit on their text's edges; in dark, checkbox edges and disabled buttons stay visible", async ({ page, openApp }) => {
    await openApp(`${KIT}?theme=dark`);
    await expect(page.getByRole("heading", { name: "Kit" })).toBeVisible();
    const link = page.locator('[data-slot="button"][data-variant="link"]:not([data-size^="icon"])');
    expect(await link.evaluateAll((buttons) => buttons.map((button) => [getComputedStyle(button).paddingLeft, getComputedStyle(button).paddingRight]))).toEqual(
      Array.from({ length: 4 }, () => ["0px", "0px"]),
    );

    // WCAG contrast of a control's colour with a theme colour, read back through a canvas as sRGB.
    const contrast = (selector: string, property: string, themeColour: string) =>
      page.evaluate(
        ([selector, property, themeColour]) => {
          const canvas = document.createElement("canvas").getContext("2d", { willReadFrequently: true })!;
          const luminance = (colour: string) => {
            canvas.clearRect(0, 0, 1, 1);
            canvas.fillStyle = colour;
            canvas.fillRect(0, 0, 1, 1);
            const [r, g, b] = [...canvas.getImageData(0, 0, 1, 1).data].map((value) => {
              const c = value / 255;
              return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
            });
            return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
          };
          const a = luminance(getComputedStyle(document.querySelector(selector)!).getPropertyValue(property));
          const b = luminance(getComputedStyle(document.documentElement).getPropertyValue(themeColour));
          return { ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05), lighter: a > b };
        },
        [selector, property, themeColour],
      );
    const unchecked = '[data-slot="checkbox"][data-state="unchecked"]:not(:disabled)';
    expect((await contrast(unchecked, "border-top-color", "--color-card")).ratio).toBeGreaterThanOrEqual(3);
    const disabledPrimary = '[data-slot="button"][data-variant="default"][data-size="default"]:disabled';
    expect((await contrast(disabledPrimary, "background-color", "--color-background")).lighter).toBe(true);
  });

  test("menus open at the trigger's start; tooltips never describe their trigger", async ({ page, openApp }, testInfo) => {
    test.slow();
    await openApp(KIT);
    // The open menu hides the rest of the page from the accessibility tree; find the trigger by slot.
    const trigger = page.locator('[data-slot="dropdown-menu-trigger"]');
    await trigger.click();
    const menu = page.getByRole("menu");
    await expect(menu.getByRole("menuitem")).toHaveText(["Rename", "Move to folder", "Archive"]);
    const [triggerBox, menuBox] = [(await trigger.boundingBox())!, (await menu.boundingBox())!];
    expect(Math.round(menuBox.x)).toBe(Math.round(triggerBox.x));
    expect(Math.round(menuBox.y - (triggerBox.y + triggerBox.height))).toBe(4);
    await expect(trigger).toHaveAttribute("aria-expanded", "true");
    await page.keyboard.press("ArrowDown");
    await page.screenshot({ path: testInfo.outputPath("menu.png"), clip: { x: triggerBox.x - 120, y: triggerBox.y - 20, width: 420, height: 220 } });
    await page.keyboard.press("Escape");
    await expect(trigger).toBeFocused();

    const bookmark = page.getByRole("button", { name: "Bookmark" });
    await bookmark.hover();
    await expect(page.locator('[data-slot="tooltip-content"]')).toBeVisible();
    await expect(bookmark).not.toHaveAttribute("aria-describedby");
    await expect(page.getByRole("tooltip")).toHaveCount(0);
  });

  test("a blocked submit stays focusable and is described by its reason; focus returns to the opener", async ({ page, openApp }) => {
    await openApp(KIT);
    const opener = page.getByRole("button", { name: "New folder" });
    await opener.click();
    const dialog = page.getByRole("dialog", { name: "New folder" });
    const create = dialog.getByRole("button", { name: "Create" });
    await expect(create).toHaveAttribute("aria-disabled", "true");
    await expect(create).toHaveAccessibleDescription("Enter a folder name first.");
    await create.focus();
    await expect(create).toBeFocused();
    await dialog.getByLabel("Folder name").press("Enter");
    await expect(dialog).toBeVisible();
    await dialog.getByLabel("Folder name").fill("Physics");
    await expect(create).not.toHaveAttribute("aria-disabled");
    await page.keyboard.press("Escape");
    await expect(dialog).toBeHidden();
    await expect(opener).toBeFocused();
  });

  test("a busy confirmation ignores Escape; with its opener gone the focus goes to the content region", async ({ page, openApp }) => {
    await openApp(KIT);
    await page.getByRole("button", { name: "Delete row" }).click();
    const dialog = page.getByRole("dialog", { name: "Delete this row?" });
    await dialog.getByRole("button", { name: "Delete" }).click();
    await expect(dialog.getByRole("button", { name: "Deleting..." })).toHaveAttribute("aria-busy", "true");
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 5);
    await expect(dialog).toBeVisible();
    await dialog.getByRole("button", { name: "Finish deleting" }).click();
    await expect(dialog).toBeHidden();
    await expect(page.getByRole("button", { name: "Delete row" })).toHaveCount(0);
    await expect(page.locator("#main-content")).toBeFocused();
  });

  test("the offline notice follows the connection; back online shows for 3 s", async ({ page, context, openApp }, testInfo) => {
    // A paused clock: the 3 s only pass when the test says so, however slow the machine.
    await page.clock.install({ time: new Date("2026-04-06T09:00:00Z") });
    await openApp(KIT);
    await page.clock.pauseAt(new Date("2026-04-06T09:01:00Z"));
    const offline = page.getByText("You're offline. Some features may not be available until you reconnect.");
    const back = page.getByText("You're back online!");
    await expect(page.getByRole("heading", { name: "Kit" })).toBeVisible();
    await expect(offline).toHaveCount(0);

    await context.setOffline(true);
    await expect(offline).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath("offline.png"), clip: { x: 0, y: 0, width: 1280, height: 160 } });
    await context.setOffline(false);
    await expect(back).toBeVisible();
    await expect(offline).toHaveCount(0);
    await page.clock.runFor(2_999);
    await expect(back).toBeVisible();
    await page.clock.runFor(1);
    await expect(back).toHaveCount(0);

    // Closing the notice hides it for this outage only.
    await context.setOffline(true);
    await page.getByRole("button", { name: "Close" }).click();
    await expect(offline).toHaveCount(0);
    await context.setOffline(false);
    await expect(back).toBeVisible();
    await page.clock.runFor(3_000);
    await expect(back).toHaveCount(0);
    await context.setOffline(true);
    await expect(offline).toBeVisible();
    await context.setOffline(false);
  });

  test("a throwing screen shows the alert with its two ways out", async ({ page, openApp }, testInfo) => {
    const errors: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "error") errors.push(message.text());
    });
    await openApp(KIT);
    const boundary = page.getByTestId("boundary");
    await page.getByRole("button", { name: "Break the screen" }).click();
    const alert = boundary.getByRole("alert");
    await expect(alert.getByRole("heading", { name: "Something went wrong" })).toBeVisible();
    await expect(alert.getByRole("button", { name: "Try again" })).toBeVisible();
    await expect(alert.getByRole("button", { name: "Go to dashboard" })).toBeVisible();
    expect(errors.filter((text) => text.includes("[ErrorBoundary]"))).toHaveLength(1);
    await boundary.screenshot({ path: testInfo.outputPath("error-alert.png") });

    await alert.getByRole("button", { name: "Try again" }).click();
    await expect(boundary.getByRole("alert")).toBeVisible();
    await page.getByRole("button", { name: "Mend the screen" }).click();
    await alert.getByRole("button", { name: "Go to dashboard" }).click();
    await expect(boundary.getByText("The screen is drawn.")).toBeVisible();
    expect(new URL(page.url()).pathname).toBe("/dashboard");
  });

  test("a burst of five toasts shows three; a toast raised before the toaster is not lost", async ({ page, openApp }, testInfo) => {
    // Toasts close after a few seconds of the page's time, which stands still here except when
    // the test moves it, so that none is gone before it is counted on a slow machine.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
    await openApp(`${KIT}?early-toast`);
    const early = page.getByText("Raised before the toaster");
    await expect.poll(async () => (await page.clock.runFor(1), await early.isVisible())).toBe(true);
    await page.getByRole("button", { name: "Raise 5 toasts" }).click();
    await expect.poll(async () => (await page.clock.runFor(1), await page.locator("[data-sonner-toast]").count())).toBe(6);
    await expect(page.locator("[data-sonner-toast]")).toHaveCount(6);
    await expect(page.locator('[data-sonner-toast][data-visible="true"]')).toHaveCount(3);
    await expect(page.locator('[data-sonner-toast][data-visible="true"]').first()).toContainText("Upload 5 finished");
    await page.screenshot({ path: testInfo.outputPath("toasts.png") });
  });
});
