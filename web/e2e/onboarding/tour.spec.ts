// The onboarding tour in the running interface, as a new student with one folder of their own
// meets it: the offer once per device, the steps that wait for the user, the folder dialog and the
// settings on the way, the page tours, and the end of a tour whose next element is missing (the
// walk through the record and upload pages is in record-and-upload.spec.ts).
import type { Page } from "@playwright/test";
import { studentLibrary } from "../dashboard/support.ts";
import { seedStoredSignIn } from "../shell/support.ts";
import { expect, openSettingsOn, settingsDialog, test } from "../settings/support.ts";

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
  await expect(page.locator("#main-content")).toBeVisible();
}

/** The clock stays paused: the tour library's frames and timers run as the test lets time pass. */
let clockPaused = false;
const tick = async (page: Page, ms = 200) => {
  if (clockPaused) await page.clock.runFor(ms);
};

async function next(page: Page, title: string) {
  await card(page).getByRole("button", { name: "Next" }).click();
  await tick(page);
  await expect(card(page).getByRole("heading")).toHaveText(title);
}

test("offered once, 800 ms into the dashboard; the record step waits for its button, hides off its page, and leads into the record page", async ({ page, fakeService, openHarness }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  // Paused from the first load (which passes the dashboard on its way in).
  await page.clock.install({ time: Date.parse("2026-03-02T09:00:00Z") });
  await page.clock.pauseAt(Date.parse("2026-03-02T09:00:01Z"));
  clockPaused = true;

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
  // 400 ms after the step shows (200 of them in `next`), its button has the focus.
  await tick(page, 150);
  await expect(mark(page, "record-button")).not.toBeFocused();
  await tick(page, 100);
  await expect(mark(page, "record-button")).toBeFocused();
  // Presses beside the highlighted button stay on the overlay.
  const archiveEntry = await mark(page, "sidebar-archive").boundingBox();
  await page.mouse.click(archiveEntry!.x + archiveEntry!.width / 2, archiveEntry!.y + archiveEntry!.height / 2);
  await tick(page);
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect(card(page)).toContainText("Step 10 of 29");
  await mark(page, "record-button").focus();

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

  // Pressed with the pointer through the spotlight: the record page and its first step.
  await mark(page, "record-button").click();
  await expect(page).toHaveURL(/\/record/);
  await page.clock.runFor(1_500);
  await expect(card(page).getByRole("heading")).toHaveText("Recording controls");

  // Escape ends the tour there, without an overlay left behind.
  await page.keyboard.press("Escape");
  await tick(page);
  await expect(card(page)).toHaveCount(0);
  await expect(page.locator(".react-joyride__overlay")).toHaveCount(0);
  expect(await completed(page)).toBe(true);
  clockPaused = false;
});

test("on a narrow window the sidebar the second step points at is hidden: the tour ends with a warning and leaves no overlay", async ({ page, fakeService, openHarness }) => {
  await page.setViewportSize({ width: 400, height: 800 });
  const warnings: string[] = [];
  page.on("console", (message) => void (message.type() === "warning" && warnings.push(message.text())));
  // Held until the dashboard is open (the first load passes it on its way in), then let run.
  await page.clock.install({ time: Date.parse("2026-03-02T09:00:00Z") });
  await page.clock.pauseAt(Date.parse("2026-03-02T09:00:01Z"));
  await open(page, fakeService, openHarness, "/dashboard");
  await expect(mark(page, "record-button")).toBeVisible();
  await page.clock.resume();
  await expect(card(page).getByRole("heading")).toHaveText("Welcome to Vantrel");
  // Narrow windows fold the sidebar into the menu behind the top bar.
  await expect(mark(page, "sidebar")).toBeHidden();

  await card(page).getByRole("button", { name: "Next" }).click();
  await expect.poll(() => warnings).toContain("Tour target not found at step 1 - ending tour to avoid a stuck overlay.");
  await expect(card(page)).toHaveCount(0);
  await expect(page.locator(".react-joyride__overlay, .react-joyride__loader")).toHaveCount(0);
  expect(await tourState(page)).toMatchObject({ running: false });
  expect(await completed(page)).toBe(true);
  // Nothing is left over the page: its buttons take presses again.
  await mark(page, "upload-button").click();
  await expect(page).toHaveURL(/\/upload$/);
});

test.describe("with the tour already offered", () => {
  test.use({ tourOffered: true });

  test("the folder dialog and the settings on the way, the end, the replay, Escape and Skip", async ({ page, fakeService, openHarness }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
    await open(page, fakeService, openHarness, "/dashboard");
    // The section shows before its folders arrive, and the tour's step numbers count them.
    await expect(page.getByRole("region", { name: /^My folders \([1-9]\d*\)$/ })).toBeVisible();
    await page.evaluate(() => window.__vtApp.onboarding.setState({ running: true, stepIndex: 18, moduleRoute: null }));
    await expect(card(page).getByRole("heading")).toHaveText("Organize with folders");
    await expect(card(page)).toContainText("Try it to continue");

    await mark(page, "new-folder-button").click();
    const folderDialog = page.getByRole("dialog", { name: "Create new folder" });
    await expect(folderDialog).toBeVisible();
    await expect(card(page).getByRole("heading")).toHaveText("Create a folder");
    await next(page, "Open Settings");
    await expect(folderDialog).toHaveCount(0);

    await mark(page, "sidebar-settings").click();
    const dialog = settingsDialog(page);
    await expect(card(page).getByRole("heading")).toHaveText("Account");
    const current = dialog.locator('[aria-current="page"]');
    await expect(current).toHaveAttribute("data-tour", "settings-tab-account");
    for (const [title, tab] of [["Support", "support"], ["Customization", "customisation"], ["Keyboard shortcuts", "shortcuts"], ["Release notes", "whats-new"]]) {
      await next(page, title);
      await expect(current).toHaveAttribute("data-tour", `settings-tab-${tab}`);
      // A press outside neither closes the settings nor moves the tour.
      await page.mouse.click(5, 790);
      await expect(dialog).toBeVisible();
      await expect(card(page).getByRole("heading")).toHaveText(title);
    }
    await next(page, "Close Settings");
    await dialog.getByRole("button", { name: "Close settings" }).click();
    await expect(card(page).getByRole("heading")).toHaveText("Sign out is here");
    await expect(dialog).toHaveCount(0);
    await next(page, "You're all set");
    await card(page).getByRole("button", { name: "Finish tour" }).click();
    await expect(card(page)).toHaveCount(0);
    await expect(page.locator("#main-content")).toBeFocused();
    expect(await completed(page)).toBe(true);

    // Replayed from the settings: step 1 on the dashboard; Escape ends it as a close does.
    await mark(page, "sidebar-archive").click();
    await expect(page).toHaveURL(/\/archive$/);
    await openSettingsOn(page, "support");
    await dialog.getByRole("button", { name: "Replay the tour" }).click();
    await expect(page).toHaveURL(/\/dashboard$/);
    await expect(card(page)).toContainText("Step 1 of 29");
    expect(await completed(page)).toBe(false);
    await page.keyboard.press("Escape");
    await expect(card(page)).toHaveCount(0);
    expect(await completed(page)).toBe(true);

    // Skip in the middle of the settings: the tour is completed and the settings it opened close.
    await page.evaluate(() => window.__vtApp.onboarding.getState().reset());
    await page.evaluate(() => window.__vtApp.onboarding.setState({ stepIndex: 20 }));
    await mark(page, "sidebar-settings").click();
    await expect(card(page).getByRole("heading")).toHaveText("Account");
    await card(page).getByRole("button", { name: "Skip tour" }).click();
    await expect(card(page)).toHaveCount(0);
    await expect(dialog).toHaveCount(0);
    expect(await completed(page)).toBe(true);
  });

  test("page tours: the archive's from the sidebar, the settings' from its button, which gets the focus back", async ({ page, fakeService, openHarness }) => {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.emulateMedia({ reducedMotion: "reduce" });
    await open(page, fakeService, openHarness, "/archive");
    await mark(page, "sidebar-tour").click();
    await expect(card(page).getByRole("heading")).toHaveText("Quick tour");
    await expect(card(page)).toContainText("Step 1 of 4");
    // Reduced motion: the progress bar's fill does not animate.
    await expect(card(page).getByRole("progressbar").locator("div")).toHaveCSS("transition-property", "none");
    // While a tour runs, no drag starts.
    const dragStarts = () => page.evaluate(() => document.querySelector("main")!.dispatchEvent(new DragEvent("dragstart", { bubbles: true, cancelable: true })));
    expect(await dragStarts()).toBe(false);
    for (const title of ["Archive", "List or grid", "Search the archive"]) await next(page, title);
    await expect(card(page).getByRole("progressbar")).toHaveAttribute("aria-valuenow", "4");
    await card(page).getByRole("button", { name: "Finish tour" }).click();
    await expect(card(page)).toHaveCount(0);
    expect(await completed(page)).toBe(false);
    expect(await dragStarts()).toBe(true);

    await openSettingsOn(page, "customisation");
    const dialog = settingsDialog(page);
    const tourButton = dialog.getByRole("button", { name: "Show me around this page" });
    await tourButton.focus();
    await page.keyboard.press("Enter");
    await expect(card(page).getByRole("heading")).toHaveText("Quick tour");
    await expect(tourButton).not.toBeFocused();
    await next(page, "Account");
    await next(page, "Support");
    await expect(dialog.locator('[aria-current="page"]')).toHaveAttribute("data-tour", "settings-tab-support");
    await card(page).getByRole("button", { name: "Skip tour" }).click();
    await expect(card(page)).toHaveCount(0);
    await expect(dialog).toBeVisible();
    await expect(tourButton).toBeFocused();
    expect(await completed(page)).toBe(false);
  });
});
