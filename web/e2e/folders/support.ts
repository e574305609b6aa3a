// Helpers of the folder and sharing tests: a signed-in seeded user on a page, and what the fake
// service was asked.
import type { Page } from "@playwright/test";
import type { FakeService, LoggedRequest } from "../../../testing/fake-service/index.ts";
import { seedStoredSignIn, type SeedUser } from "../shell/support.ts";

export { expect } from "../shell/support.ts";
import { orgPersonName } from "../../../testing/fake-service/features/folders.ts";
export { SEED_FOLDERS, addFolderAccess, addFolders, orgPersonId, orgPersonName } from "../../../testing/fake-service/features/folders.ts";

export async function openAs(page: Page, fakeService: FakeService, openApp: (path: string) => Promise<void>, who: SeedUser, path: string): Promise<void> {
  await seedStoredSignIn(page, fakeService, who);
  await openApp(path);
}

export function requestsTo(fakeService: FakeService, method: string, path: string | RegExp): LoggedRequest[] {
  return fakeService.requests().filter((entry) => entry.method === method && (typeof path === "string" ? entry.path === path : path.test(entry.path)));
}

/** The full name of the nth seeded organisation member. */
export function personName(n: number): string {
  const { firstName, lastName } = orgPersonName(n);
  return `${firstName} ${lastName}`;
}

/** Forces grant results per user id, invitation statuses per address and the invitations' welcome e-mails, through the control route. */
export async function forceOutcomes(fakeService: FakeService, outcomes: { grants?: Record<string, string | null>; invites?: Record<string, string | null>; welcomeEmails?: object | "absent" | null }): Promise<void> {
  const answer = await fetch(`${fakeService.origin}/__control/folder-outcomes`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(outcomes) });
  if (!answer.ok) throw new Error(`folder-outcomes answered ${answer.status}`);
}
