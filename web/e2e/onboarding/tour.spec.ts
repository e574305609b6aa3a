// The onboarding tour in the running interface, as a new student with one folder of their own
// meets it: the offer once per device, the steps that wait for the user, the folder dialog and the
// settings on the way, the page tours, and the end of a tour whose next element is missing.
import type { Page } from "@playwright/test";
import { studentLibrary } from "../dashboard/support.ts";
import { seedStoredSignIn } from "../shell/support.ts";
import { expect, test } from "../settings/support.ts";

test.use({ tourOffered: false });

const card = (page: Page) => page.locator('[data-slot="tour-card"]');
const OFFERED = "vt-onboarding-offered";
const stored = (page: Page, key: string) => page.evaluate((name) => localStorage.getItem(name), key);
const completed = async (page: Page) => JSON.parse((await stored(page, "vt-onboarding")) ?? "{}").state?.completed ?? false;
const tourState = (page: Page) => page.evaluate(() => window.__vtApp.onboarding.getState());
const mark = (page: Page, name: string) => page.locator(`[data-tour='${name}']`);

async function open(page: Page, fakeService: Parameters<typeof studentLibrary>[0], openHarness: () => Promise<void>, path: string) {
  studentLibrary(fakeService, [], ["Biology"]);
  await seedStoredSignIn(page, fakeService, "student");
  await openHarness();
  await page.goto(page.url().replace(/\/[^/]*$/, path));
  await expect(mark(page, "record-button").or(page.locator("#main-content"))).toBeVisible();
}

/** The clock stays paused: the tour library's frames and timers run as the test lets time pass. */
const tick = (page: Page, ms = 200) => page.clock.runFor(ms);

async function next(page: Page, title: string) {
  await card(page).getByRole("button", { name: "Next" }).click();
  await tick(page);
  await expect(card(page).getByRole("heading")).toHaveText(title);
}

test("offered once, 800 ms into the dashboard; the record step waits for its button, hides off its page, and a missing element ends the tour", async ({ page, fakeService, openHarness }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  // Paused from the first load (which passes the dashboard on its way in).
  await page.clock.install({ time: Date.parse("2026-03-02T09:00:00Z") });
  await page.clock.pauseAt(Date.parse("2026-03-02T09:00:01Z"));
  const warnings: string[] = [];
  page.on("console", (message) => void (message.type() === "warning" && warnings.push(message.text())));

  // Leaving the dashboard within the 800 ms: no tour, no key.
  await open(page, fakeService, openHarness, "/archive");
  await mark(page, "sidebar-home").click();
  await expect(mark(page, "record-button")).toBeVisible();
  await page.clock.runFor(500);
  await mark(page, "sidebar-archive").click();
  await expect(page).toHaveURL(/\/archive$/);
  await page.clock.runFor(1_000);
  expect(await stored(page, OFFERED)).toBeNull();

  // Back on the dashboard: the offer after 800 ms.
  await mark(page, "sidebar-home").click();
  await expect(mark(page, "record-button")).toBeVisible();
  await page.clock.runFor(799);
  await expect(card(page)).toHaveCount(0);
  await page.clock.runFor(1);
  await expect(card(page)).toContainText("Step 1 of 29");
  await expect(card(page).getByRole("heading")).toHaveText("Welcome to Vantrel");
  expect(await stored(page, OFFERED)).toBe("1");

  // A reload ends the tour and offers nothing more.
  await page.reload();
  await expect(mark(page, "record-button")).toBeVisible();
  await page.clock.runFor(2_000);
  await expect(card(page)).toHaveCount(0);
  expect(await completed(page)).toBe(false);

  await page.evaluate(() => window.__vtApp.onboarding.getState().autoStart());
  await page.clock.runFor(500);
  await expect(page.getByRole("dialog", { name: "Welcome to Vantrel" })).toBeFocused();
  const progress = card(page).getByRole("progressbar");
  await expect(progress).toHaveAttribute("aria-valuenow", "1");
  await expect(progress).toHaveAttribute("aria-valuemax", "29");

  for (const title of ["Your sidebar", "Home", "Archive", "Settings", "Sign out", "Your sessions", "Search", "Folders", "Start a recording"]) await next(page, title);
  await expect(card(page)).toContainText("Step 10 of 29");
  await expect(card(page)).toContainText("Try it to continue");
  await expect(card(page).getByRole("button", { name: "Next" })).toHaveCount(0);
  // Presses beside the highlighted button stay on the overlay; 400 ms on, the button has the focus.
  await page.mouse.click(640, 790);
  await expect(card(page)).toContainText("Step 10 of 29");
  await tick(page, 150);
  await expect(mark(page, "record-button")).not.toBeFocused();
  await tick(page, 100);
  await expect(mark(page, "record-button")).toBeFocused();

  // The upload page instead, by keyboard: the tour hides at its step until the dashboard is back.
  await page.keyboard.press("ArrowRight");
  await expect(mark(page, "upload-button")).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(page).toHaveURL(/\/upload$/);
  await tick(page);
  await expect(card(page)).toHaveCount(0);
  await expect(page.locator(".react-joyride__overlay")).toHaveCount(0);
  expect(await tourState(page)).toMatchObject({ running: true, stepIndex: 9 });
  await page.goBack();
  await tick(page, 500);
  await expect(card(page).getByRole("heading")).toHaveText("Start a recording");

  // Pressed with the pointer through the spotlight: the record page, the next step, and no
  // element of it there (the page is not built yet), so the tour ends without an overlay.
  await mark(page, "record-button").click();
  await expect(page).toHaveURL(/\/record/);
  await page.clock.runFor(1_500);
  await expect.poll(() => warnings).toContain("Tour target not found at step 10 - ending tour to avoid a stuck overlay.");
  await expect(card(page)).toHaveCount(0);
  await expect(page.locator(".react-joyride__overlay")).toHaveCount(0);
  expect(await completed(page)).toBe(true);
});
