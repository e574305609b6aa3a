// Helpers of the dashboard tests: a student's sessions and folders put into the fake service, the
// requests it saw, a drag of a session row onto a folder, and spreadsheets made at test time.
import type { Locator, Page } from "@playwright/test";
import { utils, write } from "@e965/xlsx";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { addFolders } from "../../../testing/fake-service/features/folders.ts";
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import { removeSeededFolders, setStudentSessions, type SessionSpec } from "../library-lists/support.ts";
import { seedStoredSignIn, type SeedUser } from "../shell/support.ts";

import { expect } from "../shell/support.ts";
export { expect };
export { forceOutcomes, orgPersonId, personName, requestsTo } from "../folders/support.ts";
import { personName } from "../folders/support.ts";
export { numbered, setStudentSessions } from "../library-lists/support.ts";

export async function openAs(page: Page, fakeService: FakeService, openApp: (path: string) => Promise<void>, who: SeedUser, path = "/dashboard"): Promise<void> {
  await seedStoredSignIn(page, fakeService, who);
  await openApp(path);
}

/** The student's library: these loose sessions and own folders, and nothing else. */
export function studentLibrary(fakeService: FakeService, sessions: readonly SessionSpec[], folderTitles: readonly string[]): void {
  setStudentSessions(fakeService, sessions);
  removeSeededFolders(fakeService);
  addFolders(
    fakeService.state,
    folderTitles.map((title, index) => {
      const at = new Date(Date.parse("2025-01-01T09:00:00.000Z") + index * 3_600_000).toISOString();
      return { id: `folder-${index + 1}`, ownerId: SEED_USERS.student.id, title, createdAt: at, updatedAt: at, archivedAt: null, deletedAt: null, isShared: false };
    }),
  );
}

export const sessionRow = (page: Page, title: string): Locator => page.getByRole("row", { name: title, exact: true });
export const folderRow = (page: Page, title: string): Locator => page.getByRole("row", { name: `${title} folder` });

/** Drags a session row by its handle onto a folder row (real HTML drag and drop events). */
export async function dragSessionTo(page: Page, session: string, folder: string): Promise<void> {
  await sessionRow(page, session).locator('[draggable="true"]').dragTo(folderRow(page, folder));
}

export function workbook(rows: unknown[][], bookType: "xlsx" | "biff8" = "xlsx"): Buffer {
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet([["First Name", "Last Name", "Email Address"], ...rows]), "Users");
  return Buffer.from(write(book, { type: "buffer", bookType }) as Buffer);
}

export const people = (count: number, prefix = "p"): string[][] => Array.from({ length: count }, (_, index) => [`First${index + 1}`, `Last${index + 1}`, `${prefix}${index + 1}@example.org`]);

/** Opens the create dialog from the New folder card, makes it shareable and waits for the panel. */
export async function openShareableCreate(page: Page): Promise<Locator> {
  await page.getByRole("menuitem", { name: /New folder/ }).click();
  const dialog = page.getByRole("dialog", { name: "Create new folder" });
  await dialog.getByRole("checkbox", { name: "Make this folder shareable with users" }).check();
  await expect(dialog).toHaveAttribute("data-unfold-stage", "3");
  return dialog;
}

export async function pick(page: Page, n: number): Promise<void> {
  const box = page.getByRole("combobox", { name: "Search for users..." });
  await box.fill(personName(n));
  await page.getByRole("option", { name: `Select ${personName(n)}` }).click();
  await box.press("Escape");
  await expect(page.getByRole("listbox", { name: "User search results" })).toBeHidden();
}
