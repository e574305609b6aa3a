// The update banner's and the profile page's browser tests: the interface with handles on some of
// its stores, a sign-in put into the fake host's keychain and store file, and a log of what the
// page's live regions said.
import type { Page } from "@playwright/test";
import type { FakeDesktopHost } from "../../../testing/fake-host/index.ts";
import { SEED_USERS, type FakeService } from "../../../testing/fake-service/index.ts";
import { harnessTest } from "../support/harness.ts";

export const test = harnessTest(new URL("./harness/", import.meta.url).pathname, "app-harness-", {
  VITE_COLLAB_SERVER_URL: "",
  VITE_WEB_BASE_URL: "",
});

export { expect } from "../support/harness.ts";

declare global {
  interface Window {
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    __vtApp: any;
    __vtAnnounced: string[];
  }
}

/** The student's sign-in as the desktop host keeps it, so the page starts signed in. */
export function signInOnHost(host: FakeDesktopHost<Page>, fakeService: FakeService): void {
  const user = fakeService.state.findUser(SEED_USERS.student.id);
  const tokens = fakeService.state.issueTokens(SEED_USERS.student.id);
  host.keychain.pair = { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
  const file = host.store("auth.json");
  file.set("accessTokenExpiresAt", tokens.accessTokenExpiresAt);
  file.set("refreshTokenExpiresAt", tokens.refreshTokenExpiresAt);
  file.set("user", JSON.stringify(user));
}

/** Records every new text of the page's live regions, as "polite: ..." or "assertive: ...". */
export async function recordAnnouncements(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const said: string[] = [];
    window.__vtAnnounced = said;
    const last = new Map<Element, string>();
    const look = () => {
      for (const region of document.querySelectorAll('[data-slot="live-announcer"] [aria-live]')) {
        const text = (region.textContent ?? "").trim();
        if (text === "" || last.get(region) === region.textContent) continue;
        last.set(region, region.textContent ?? "");
        said.push(`${region.getAttribute("aria-live")}: ${text}`);
      }
    };
    new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
  });
}

export const announced = (page: Page): Promise<string[]> => page.evaluate(() => [...window.__vtAnnounced]);

export const setRecording = (page: Page, active: boolean) =>
  page.evaluate((on) => {
    const store = window.__vtApp.recordingActivity.getState();
    if (on) store.activate("local-1", "Lecture", "recording", 0);
    else store.deactivate();
  }, active);
