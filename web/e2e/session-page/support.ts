// Helpers of the session page tests: a signed-in user on a session page.
import type { Page } from "@playwright/test";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { seedStoredSignIn, type SeedUser } from "../shell/support.ts";

export { expect } from "../shell/support.ts";

export async function openSession(page: Page, fakeService: FakeService, openApp: (path: string) => Promise<void>, sessionId: string, who: SeedUser = "student"): Promise<void> {
  await seedStoredSignIn(page, fakeService, who);
  await openApp(`/session/${sessionId}`);
}

/** The playback position shown in the bar ("0:12 / 0:30"). */
export const timeText = (page: Page) => page.getByTestId("playback-time");
