// Helpers of the session page tests: a signed-in user on a session page, and sessions with
// media and a transcript put straight into the fake service's data.
import type { Page } from "@playwright/test";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { uploadsData } from "../../../testing/fake-service/features/uploads.ts";
import { seedVoiceVersion } from "../../../testing/fake-service/features/voices.ts";
import type { ServerOrder, ServerSession } from "../../../testing/fake-service/records.ts";
import type { MediaName } from "../../../testing/media/index.ts";

import { expect } from "../shell/support.ts";

export { expect };

/** Signs the account of this address in through storage, before the first navigation. */
export async function signInAs(page: Page, fakeService: FakeService, email: string): Promise<void> {
  const account = fakeService.state.findAccountByEmail(email);
  if (!account) throw new Error(`no seeded account ${email}`);
  const tokens = fakeService.state.issueTokens(account.user.id);
  const values = { ...tokens, user: JSON.stringify(account.user) } as Record<string, unknown>;
  const entries = Object.fromEntries(["accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt", "user"].map((key) => [key, String(values[key])]));
  await page.addInitScript((stored) => {
    if (sessionStorage.getItem("vt-test-seeded")) return;
    sessionStorage.setItem("vt-test-seeded", "1");
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  }, entries);
}

export const STUDENT = { id: "user-student", email: "student@vantrel.test" };

export interface Word {
  text: string;
  start: number;
  end: number;
  speaker_id?: string;
}

export interface MediaSessionSpec {
  id: string;
  title?: string;
  userId?: string;
  file?: MediaName;
  durationMs?: number;
  words?: Word[];
  isShared?: boolean;
  noteTakerId?: string | null;
  orders?: ServerOrder[];
  /** What the upload is: a recording (the default), a video or a PDF document. */
  kind?: "audio" | "video" | "document";
}

const UPLOAD_KINDS = {
  audio: { type: "vt-desktop-recording", filename: "recording.webm", mimeType: "audio/webm" },
  video: { type: "vt-video", filename: "lecture.webm", mimeType: "video/webm" },
  document: { type: "vt-document", filename: "slides.pdf", mimeType: "application/pdf" },
} as const;

/** A session with one audio upload that plays `file` and has `words` as its transcript. */
export function addMediaSession(fakeService: FakeService, spec: MediaSessionSpec): ServerSession {
  const at = "2025-02-01T09:00:00.000Z";
  const uploadId = `${spec.id}-upload`;
  const session: ServerSession = {
    id: spec.id,
    userId: spec.userId ?? STUDENT.id,
    title: spec.title ?? "Tone lecture",
    createdAt: at,
    updatedAt: at,
    originalCreatedAt: at,
    deletedAt: null,
    archivedAt: null,
    isShared: spec.isShared ?? false,
    folderId: null,
    noteTakerId: spec.noteTakerId ?? null,
    podiumHardwareId: null,
    uploads: [
      {
        id: uploadId,
        sessionId: spec.id,
        ...UPLOAD_KINDS[spec.kind ?? "audio"],
        sizeBytes: 100_000,
        fileSize: "100000",
        duration: spec.durationMs ?? 30_000,
        status: "upload-complete",
        createdAt: at,
        updatedAt: at,
        deletedAt: null,
        title: null,
        abstract: null,
        ostraneProjectStatus: null,
        uploadSource: "desktop",
        keywords: null,
        quiz: null,
      },
    ],
    orders: spec.orders ?? [],
  };
  fakeService.state.sessions.push(session);
  uploadsData(fakeService.state).files.set(uploadId, spec.file ?? "tone-30s.webm");
  seedVoiceVersion(fakeService.state, uploadId, "default", spec.words ?? []);
  return session;
}

/** `count` one-second words (0.9 s spoken), sentences of `perSentence` words, speakers taking turns by sentence. */
export function spacedWords(count: number, perSentence = 5, speakers = 2): Word[] {
  return Array.from({ length: count }, (_, index) => {
    const sentence = Math.floor(index / perSentence);
    return { text: (index + 1) % perSentence === 0 ? `word${index}.` : `word${index}`, start: index, end: index + 0.9, speaker_id: `speaker_${sentence % speakers}` };
  });
}

export async function openSession(page: Page, fakeService: FakeService, openApp: (path: string) => Promise<void>, sessionId: string, email = STUDENT.email): Promise<void> {
  await signInAs(page, fakeService, email);
  await openApp(`/session/${sessionId}`);
}

/** Docks the playback bar at the bottom, so that it leaves the tiles uncovered. */
export async function dockPlaybackBar(page: Page): Promise<void> {
  const settings = page.getByTestId("playback-bar-frame").getByRole("button", { name: "Settings" });
  await settings.press("Enter");
  // Clicked, not Enter: the menu hands the focus back to its button at once, and an Enter still
  // under way would open the menu again there.
  await page.getByRole("menuitemradio", { name: "Dock to bottom" }).click();
  await expect(page.getByRole("menu")).toHaveCount(0);
  // The focus comes back a task after the menu has gone; a key pressed elsewhere before that
  // would land on this button and open the menu again.
  await expect(settings).toBeFocused();
}

/** Waits until the colours' transitions have ended, so that a picture shows the theme as it settles. */
export const settled = (page: Page) =>
  page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        // A spinner's endless animation never finishes; only the ones that end are waited for.
        .filter((animation) => animation.effect?.getTiming().iterations !== Infinity)
        .map((animation) => animation.finished.catch(() => undefined)),
    ).then(() => undefined),
  );

/** The playback position shown in the bar ("0:12 / 0:30"). */
export const timeText = (page: Page) => page.getByTestId("playback-time");

/** Seeks through the seek track to `seconds` of `duration`. */
export async function seekTo(page: Page, seconds: number, duration: number): Promise<void> {
  const track = page.locator("[data-slot='seek-track']");
  const box = (await track.boundingBox())!;
  await page.mouse.click(box.x + (box.width * seconds) / duration, box.y + box.height / 2);
}
