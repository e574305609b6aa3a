// Helpers of the shell's browser tests: a stored sign-in put in place before the page loads, and
// a sign-in through the login page (for the desktop host, whose tokens live in its keychain).
import type { Page } from "@playwright/test";
import { SEED_PASSWORD, SEED_USERS, type FakeService } from "../../../testing/fake-service/index.ts";
import { expect } from "../support/fixtures.ts";

export { expect };

export type SeedUser = keyof typeof SEED_USERS;

/** Remembers a sign-in of the seeded user in localStorage, as the login page would. */
export async function seedStoredSignIn(page: Page, fakeService: FakeService, who: SeedUser, refreshTokenExpiresAt?: string): Promise<void> {
  const account = fakeService.state.findAccountByEmail(SEED_USERS[who].email);
  if (!account) throw new Error(`no seeded account ${who}`);
  const tokens = fakeService.state.issueTokens(account.user.id);
  const values: Record<string, string> = {
    accessToken: tokens.accessToken,
    accessTokenExpiresAt: tokens.accessTokenExpiresAt,
    refreshToken: tokens.refreshToken,
    refreshTokenExpiresAt: refreshTokenExpiresAt ?? tokens.refreshTokenExpiresAt,
    user: JSON.stringify(account.user),
  };
  await page.addInitScript((entries) => {
    // Only on the first load, so a sign-out is not undone by a later navigation.
    if (sessionStorage.getItem("vt-test-seeded")) return;
    sessionStorage.setItem("vt-test-seeded", "1");
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, values);
}

/** Signs in through the login page and waits for the dashboard. */
export async function logInThroughPage(page: Page, who: SeedUser = "student"): Promise<void> {
  await page.getByPlaceholder("name@example.com").fill(SEED_USERS[who].email);
  await page.getByPlaceholder("Password").fill(SEED_PASSWORD);
  await page.getByRole("button", { name: "Log in", exact: true }).click();
  await expect(page).toHaveURL(/\/dashboard$/);
}

export const pathOf = (page: Page): string => new URL(page.url()).pathname;
