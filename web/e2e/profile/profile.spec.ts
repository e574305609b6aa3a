// The profile page in the running interface: its details, the identifier behind ten presses, the
// date format followed at once, the guarded sign-out, keyboard use, and screenshots.
import { SEED_USERS } from "../../../testing/fake-service/index.ts";
import { seedStoredSignIn } from "../shell/support.ts";
import { expect, test } from "../updater/support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const detail = (page: import("@playwright/test").Page, label: string) =>
  page.getByRole("region", { name: "Account" }).getByText(label, { exact: true }).locator("xpath=following-sibling::dd");

test("details, the identifier at the tenth press, and the member-since date following the date format", async ({ page, fakeService, openHarness }) => {
  const user = fakeService.state.findUser(SEED_USERS.student.id)!;
  Object.assign(user, { role: "teaching assistant", location: "" });
  user.meta = { vt: { createdAt: "2025-10-08T09:30:00.000Z", updatedAt: "2025-10-08T09:30:00.000Z" } };
  await seedStoredSignIn(page, fakeService, "student");
  await openHarness();
  await page.goto(page.url().replace(/\/[^/]*$/, "/profile"));
  await expect(page.getByRole("heading", { name: "Profile", level: 1 })).toBeVisible();

  await expect(page.getByText("Teaching Assistant", { exact: true })).toBeVisible();
  await expect(detail(page, "Email")).toHaveText(SEED_USERS.student.email);
  await expect(detail(page, "Location")).toHaveText("-");
  const name = page.getByRole("heading", { name: "Sam Student" });
  for (let press = 0; press < 9; press += 1) await name.click();
  await expect(page.getByText(SEED_USERS.student.id)).toHaveCount(0);
  await name.click();
  await expect(page.getByText(SEED_USERS.student.id)).toBeVisible();

  await page.evaluate(() => window.__vtApp.uiPreferences.getState().setDateFormat("YYYY-MM-DD"));
  await expect(detail(page, "Member since")).toHaveText(/^2025-10-08, /);
  await page.evaluate(() => window.__vtApp.uiPreferences.getState().setDateFormat("MMMM DD, YYYY"));
  await expect(detail(page, "Member since")).toHaveText(/^October 08, 2025, /);
  await expect(page.getByText(SEED_USERS.student.id)).toBeVisible();
});

test("signing out with an own queued upload asks first, then signs out to the welcome page", async ({ page, fakeService, openHarness }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await openHarness();
  await page.goto(page.url().replace(/\/[^/]*$/, "/profile"));
  await expect(page.getByRole("heading", { name: "Profile", level: 1 })).toBeVisible();
  await page.evaluate((owner) => {
    window.__vtApp.recovery.getState().addPendingSession({ recoveryId: "rec-1", type: "recording", createdAt: Date.now(), upload: { ownerUserId: owner, phase: "transferring" } });
  }, SEED_USERS.student.id);

  // By keyboard: the sign-out button, then the dialog's confirmation.
  await page.getByRole("button", { name: "Sign out" }).focus();
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("alertdialog", { name: "Uploads in progress" });
  await expect(dialog).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Sign out" })).toBeFocused();
  await page.keyboard.press("Enter");
  await dialog.getByRole("button", { name: "Sign out anyway" }).click();
  await expect(page.getByText("Signed out successfully")).toBeVisible();
  await expect.poll(() => new URL(page.url()).pathname).toBe("/");
  expect(await page.evaluate(() => localStorage.getItem("vt-upload-recovery"))).toContain("rec-1");
});

test("Back opens the dashboard", async ({ page, fakeService, openHarness }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await openHarness();
  await page.goto(page.url().replace(/\/[^/]*$/, "/profile"));
  await page.getByRole("button", { name: "Back" }).click();
  await expect.poll(() => new URL(page.url()).pathname).toBe("/dashboard");
});

for (const theme of ["light", "dark"] as const) {
  test(`the profile page in the ${theme} theme`, async ({ page, fakeService, openHarness }, testInfo) => {
    test.slow(); // screenshots at three widths on a busy machine
    await page.emulateMedia({ colorScheme: theme });
    await page.setViewportSize({ width: 1280, height: 800 });
    await seedStoredSignIn(page, fakeService, "student");
    await openHarness();
    await page.goto(page.url().replace(/\/[^/]*$/, "/profile"));
    await expect(page.getByRole("heading", { name: "Profile", level: 1 })).toBeVisible();
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 800 });
      await page.screenshot({ path: testInfo.outputPath(`profile-${theme}-${width}.png`), fullPage: true });
    }
  });
}
