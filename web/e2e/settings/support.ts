// The settings dialog's browser tests: the interface built with support contacts, signed in as
// the student (in the page's storage, or in the fake host's keychain), on the dashboard.
import type { Page } from "@playwright/test";
import { SEED_USERS, type FakeService } from "../../../testing/fake-service/index.ts";
import { harnessTest } from "../support/harness.ts";
import { seedStoredSignIn } from "../shell/support.ts";

export const SUPPORT_EMAIL = "help@vantrel.test";
export const SUPPORT_PHONE = "+1 (555) 010-0199";
export const SUPPORT_CHAT = "https://vantrel.test/contact";

export const test = harnessTest(new URL("./harness/", import.meta.url).pathname, "settings-harness-", {
  VITE_COLLAB_SERVER_URL: "",
  VITE_WEB_BASE_URL: "",
  VITE_SUPPORT_EMAIL: SUPPORT_EMAIL,
  VITE_SUPPORT_PHONE: SUPPORT_PHONE,
  VITE_SUPPORT_CHAT_URL: SUPPORT_CHAT,
  VITE_SOCIAL_LINKEDIN_URL: "https://www.linkedin.com/company/vantrel-test",
  VITE_SOCIAL_TWITTER_URL: "https://twitter.com/vantrel_test",
  VITE_SOCIAL_INSTAGRAM_URL: "https://www.instagram.com/vantrel_test",
  VITE_SOCIAL_YOUTUBE_URL: "https://www.youtube.com/@vantrel_test",
});

export { expect } from "../support/harness.ts";

/** The student's own record in the fake service, to shape before the page loads. */
export const student = (fakeService: FakeService) => fakeService.state.findUser(SEED_USERS.student.id)!;

/** Signs the student in through the page's storage and opens `path`. */
export async function openSignedIn(page: Page, fakeService: FakeService, openHarness: () => Promise<void>, path = "/dashboard"): Promise<void> {
  await seedStoredSignIn(page, fakeService, "student");
  await openHarness();
  await page.goto(page.url().replace(/\/[^/]*$/, path));
}

export const settingsDialog = (page: Page) => page.getByRole("dialog", { name: "Settings" });

/** Opens the dialog on a tab through the UI store, as the tour does. */
export const openSettingsOn = (page: Page, tab: string | null) =>
  page.evaluate((requested) => window.__vtApp.uiPreferences.getState().setSettingsOpen(true, requested), tab);

/** Picks an option of the kit's select named `label`. */
export async function choose(page: Page, label: string, option: string | RegExp): Promise<void> {
  await settingsDialog(page).getByRole("combobox", { name: label }).click();
  await pickOption(page, option);
}

/**
 * Clicks an option of the open select list. A list opened beside the chosen option and cut at
 * the window's edge grows as it scrolls, a frame after the scroll; a click aimed right after
 * scrolling can land on the row that moved there. Scrolling first lets the click wait for the
 * list to stand still.
 */
export async function pickOption(page: Page, option: string | RegExp): Promise<void> {
  const item = page.getByRole("option", { name: option });
  await item.scrollIntoViewIfNeeded();
  await item.click();
}
