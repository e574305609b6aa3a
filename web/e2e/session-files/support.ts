// Helpers of the saving, details and supplementary-file tests: sessions with supplementary
// uploads in the fake service, files dropped on an element, and exported files read back.
import type { Locator, Page } from "@playwright/test";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import type { ServerUpload } from "../../../testing/fake-service/records.ts";
import type { FakeDesktopHost } from "../../../testing/fake-host/index.ts";
import { addMediaSession, STUDENT, type MediaSessionSpec } from "../session-page/support.ts";

import { expect, openSession as openSessionRoute } from "../session-page/support.ts";

export { addMediaSession, expect, STUDENT } from "../session-page/support.ts";

// The session's first load brings the viewer's chunks and the transcript: slow on a busy machine.
const VIEWER_SHOWN_MS = 60_000;

/** Signs in and opens the session page, waiting until the viewer is shown. */
export async function openSession(page: Page, fakeService: FakeService, openApp: (path: string) => Promise<void>, sessionId: string): Promise<void> {
  await openSessionRoute(page, fakeService, openApp, sessionId);
  await viewerShown(page);
}

export const viewerShown = (page: Page) => expect(page.locator("[data-slot='session-viewer']")).toBeVisible({ timeout: VIEWER_SHOWN_MS });

export interface SupplementSpec {
  id: string;
  title: string | null;
  mimeType: string;
  fileSize: number | null;
}

/** A media session that also holds these supplementary files. */
export function addSessionWithFiles(fakeService: FakeService, spec: MediaSessionSpec, files: SupplementSpec[]): void {
  const session = addMediaSession(fakeService, spec);
  const at = "2025-02-03T14:30:00.000Z";
  for (const file of files) {
    const upload: ServerUpload = {
      ...session.uploads[0]!,
      id: file.id,
      type: "vt-supplementary",
      filename: file.title ?? "file",
      mimeType: file.mimeType,
      sizeBytes: file.fileSize,
      fileSize: file.fileSize === null ? null : String(file.fileSize),
      duration: null,
      title: file.title,
      createdAt: at,
      updatedAt: at,
    };
    session.uploads.push(upload);
    fakeService.storage.put(`uploads/${file.id}`, { contentType: file.mimeType, bytes: Buffer.from(`contents of ${file.id}`) });
  }
}

export const pdfFile = (id: string, title = `${id}.pdf`, fileSize: number | null = 2048): SupplementSpec => ({ id, title, mimeType: "application/pdf", fileSize });

export interface DroppedFile {
  name: string;
  type: string;
  /** Size in bytes (filled with "x"), or the text. */
  content: number | string;
}

/** Drops the files on the element, as a file manager would. */
export async function dropFiles(target: Locator, files: DroppedFile[]): Promise<void> {
  const data = await target.page().evaluateHandle((specs) => {
    const transfer = new DataTransfer();
    for (const spec of specs) {
      const body = typeof spec.content === "number" ? new Uint8Array(spec.content).fill(120) : spec.content;
      transfer.items.add(new File([body], spec.name, { type: spec.type }));
    }
    return transfer;
  }, files);
  await target.dispatchEvent("dragenter", { dataTransfer: data });
  await target.dispatchEvent("dragover", { dataTransfer: data });
  await target.dispatchEvent("drop", { dataTransfer: data });
}

/** The session's live uploads in the fake service. */
export const liveUploads = (fakeService: FakeService, sessionId: string) =>
  fakeService.state.sessions.find((session) => session.id === sessionId)!.uploads.filter((upload) => upload.deletedAt === null);

/** In the desktop host the sign-in lives in the keychain and auth.json, set before the first navigation. */
export function signInToHost(host: FakeDesktopHost<Page>, fakeService: FakeService, userId = STUDENT.id): void {
  const tokens = fakeService.state.issueTokens(userId);
  host.keychain.pair = { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
  const file = host.store("auth.json");
  file.set("accessTokenExpiresAt", tokens.accessTokenExpiresAt);
  file.set("refreshTokenExpiresAt", tokens.refreshTokenExpiresAt);
  file.set("user", JSON.stringify(fakeService.state.findUser(userId)));
}

export async function openDetails(page: Page): Promise<Locator> {
  await page.getByRole("button", { name: "Show session details" }).click();
  const popover = page.locator("[data-slot='popover-content']").filter({ has: page.getByRole("heading", { name: "Session Details" }) });
  await popover.waitFor();
  return popover;
}
