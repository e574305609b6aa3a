// Helpers of the folder and sharing tests: a signed-in seeded user on a page, and what the fake
// service was asked.
import type { Page } from "@playwright/test";
import type { FakeService, LoggedRequest } from "../../../testing/fake-service/index.ts";
import { seedStoredSignIn, type SeedUser } from "../shell/support.ts";

export { expect } from "../shell/support.ts";
export { SEED_FOLDERS, addFolderAccess, orgPersonId, orgPersonName, setFolderOutcomes } from "../../../testing/fake-service/features/folders.ts";
export { addFolders } from "../../../testing/fake-service/features/folders.ts";

export async function openAs(page: Page, fakeService: FakeService, openApp: (path: string) => Promise<void>, who: SeedUser, path: string): Promise<void> {
  await seedStoredSignIn(page, fakeService, who);
  await openApp(path);
}

export function requestsTo(fakeService: FakeService, method: string, path: string | RegExp): LoggedRequest[] {
  return fakeService.requests().filter((entry) => entry.method === method && (typeof path === "string" ? entry.path === path : path.test(entry.path)));
}

/** The full name of the nth seeded organisation member. */
export const personName = (n: number, names: (n: number) => { firstName: string; lastName: string }): string => {
  const { firstName, lastName } = names(n);
  return `${firstName} ${lastName}`;
};
