// Helpers of the library list tests: a signed-in student and sessions and folders put straight
// into the fake service's data.
import type { Page } from "@playwright/test";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { addFolders } from "../../../testing/fake-service/features/folders.ts";
import type { ServerSession, ServerUpload } from "../../../testing/fake-service/records.ts";
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import { seedStoredSignIn } from "../shell/support.ts";

export { expect } from "../shell/support.ts";

const STUDENT = SEED_USERS.student.id;
const BASE = Date.parse("2025-02-01T09:00:00.000Z");
const iso = (time: number) => new Date(time).toISOString();

export function upload(sessionId: string, n: number, mimeType: string, duration: number | null): ServerUpload {
  const at = iso(BASE);
  return { id: `${sessionId}-u${n}`, sessionId, type: "vt-document", filename: "file", mimeType, sizeBytes: 1, duration, status: "upload-complete", createdAt: at, updatedAt: at, deletedAt: null };
}

export interface SessionSpec {
  id: string;
  title: string;
  /** Hours after the base time: later is newer. */
  hour?: number;
  archived?: boolean;
  folderId?: string | null;
  uploads?: (sessionId: string) => ServerUpload[];
}

/** Replaces the student's sessions with these. */
export function setStudentSessions(fakeService: FakeService, specs: readonly SessionSpec[]): void {
  const state = fakeService.state;
  state.sessions = state.sessions.filter((session) => session.userId !== STUDENT);
  specs.forEach((spec, index) => {
    const at = iso(BASE + (spec.hour ?? index) * 3_600_000);
    const session: ServerSession = {
      id: spec.id,
      userId: STUDENT,
      title: spec.title,
      createdAt: at,
      updatedAt: at,
      originalCreatedAt: at,
      deletedAt: null,
      archivedAt: spec.archived ? at : null,
      isShared: false,
      folderId: spec.folderId ?? null,
      noteTakerId: null,
      podiumHardwareId: null,
      uploads: spec.uploads?.(spec.id) ?? [],
      orders: [],
    };
    state.sessions.push(session);
  });
}

/** `count` sessions "Prefix 01" ... numbered from 1, the first the oldest. */
export function numbered(prefix: string, count: number, extra: Partial<SessionSpec> = {}): SessionSpec[] {
  return Array.from({ length: count }, (_, index) => ({ id: `${prefix.toLowerCase().replace(/\s+/g, "-")}-${index + 1}`, title: `${prefix} ${String(index + 1).padStart(2, "0")}`, hour: index, ...extra }));
}

export function addArchivedFolders(fakeService: FakeService, titles: readonly string[]): void {
  addFolders(
    fakeService.state,
    titles.map((title, index) => {
      const at = iso(BASE + index * 3_600_000);
      return { id: `archived-folder-${index + 1}`, ownerId: STUDENT, title, createdAt: at, updatedAt: at, archivedAt: at, deletedAt: null, isShared: false };
    }),
  );
}

export async function openAs(page: Page, fakeService: FakeService, openApp: (path: string) => Promise<void>, path: string): Promise<void> {
  await seedStoredSignIn(page, fakeService, "student");
  await openApp(path);
}

/** The titles of the listed sessions or folders, top to bottom. */
export async function rowTitles(page: Page): Promise<string[]> {
  return page.locator("tbody tr[aria-label]").evaluateAll((rows) => rows.map((row) => row.querySelector(".font-medium")?.textContent ?? ""));
}

export async function choosePageSize(page: Page, size: number): Promise<void> {
  await page.getByRole("combobox", { name: "Sessions per page" }).click();
  await page.getByRole("option", { name: String(size), exact: true }).click();
}

/** Drops the folders the base seed gives (among them the archived "Last Term"). */
export function removeSeededFolders(fakeService: FakeService): void {
  fakeService.state.feature<{ folders: unknown[] }>("folders", () => ({ folders: [] })).folders.length = 0;
}
