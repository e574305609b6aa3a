// The salvage at start inside the desktop host: a capture that outlived its page is finished and
// waits on the recovery page; a pop-out window leaves all of it to the main window.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { FakeRecordingFiles } from "../../../testing/fake-host/index.ts";
import type { FakeDesktopHost } from "../../../testing/fake-host/fake-desktop-host.ts";
import { expect, test } from "../support/fixtures.ts";

const KEY = "vt-upload-recovery";
const RELOAD_TEXT = "Reloading ended your screen recording. It was saved and is waiting under Recover recordings.";

let directory: string;
test.beforeEach(() => {
  directory = mkdtempSync(join(tmpdir(), "vt-e2e-salvage-"));
});
test.afterEach(() => rmSync(directory, { recursive: true, force: true }));

function recordingsIn(host: FakeDesktopHost<Page>): FakeRecordingFiles {
  const files = new FakeRecordingFiles(join(directory, "recordings"));
  for (const [cmd, handler] of files.handlers()) host.handle(cmd, handler);
  host.handle("plugin:window|is_decorated", () => false);
  host.handle("plugin:window|is_maximized", () => false);
  return files;
}

/** The entry the recording page made when the capture started. */
const seedPageEntry = (page: Page, recordingId: string) =>
  page.addInitScript(
    ([key, id]) => {
      if (localStorage.getItem(key)) return;
      const entry = { recoveryId: "page-entry", type: "recording", title: "Live capture", filename: "screen-recording.mov", mimeType: "video/quicktime", durationMs: null, blobSizeBytes: 0, createdAt: Date.now(), nativeRecordingId: id };
      localStorage.setItem(key, JSON.stringify({ state: { pendingSessions: [entry] }, version: 1 }));
    },
    [KEY, recordingId] as const,
  );

const storedEntries = (page: Page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '{"state":{"pendingSessions":[]}}').state.pendingSessions, KEY);

test.describe("in the main window", () => {
  test.use({ desktopHost: true });

  test("a capture left running by a reload is finished once and waits plan-less; an unindexed file is adopted", async ({ page, openApp, host }) => {
    const files = recordingsIn(host!);
    files.startRecording("rec-live", 8_192);
    files.addFile("rec-orphan", 2_048);
    await seedPageEntry(page, "rec-live");
    await openApp("/login");
    await expect(page.getByRole("region", { name: /Notifications/ }).getByText(RELOAD_TEXT)).toBeVisible();
    await expect(page.getByRole("status").filter({ hasText: RELOAD_TEXT })).toBeAttached();
    expect(host!.callsOf("finish_screen_recording")).toHaveLength(1);
    expect(files.activeRecordingId).toBeNull();
    expect(files.fileIds()).toEqual(["rec-live", "rec-orphan"]);
    await expect.poll(async () => (await storedEntries(page)).map((entry: { recoveryId: string; title: string }) => [entry.recoveryId, entry.title])).toEqual([
      ["page-entry", "Live capture"],
      ["rec-orphan", "Untitled screen recording"],
    ]);
    expect((await storedEntries(page)).some((entry: { upload?: unknown }) => entry.upload)).toBe(false);
  });
});

test.describe("in a pop-out window", () => {
  test.use({ desktopHost: { windowLabel: "panel-recording" } });

  test("nothing is salvaged, wiped or adopted", async ({ page, openApp, host }) => {
    const files = recordingsIn(host!);
    files.startRecording("rec-live", 8_192);
    files.addFile("rec-orphan", 2_048);
    await openApp("/login");
    // The salvage would have asked its first question as the root mounted, before this paint.
    await expect(page.getByPlaceholder("name@example.com")).toBeVisible();
    for (const cmd of ["screen_recording_active", "finish_screen_recording", "list_recording_files", "sweep_stale_recordings"] as const) expect(host!.callsOf(cmd)).toHaveLength(0);
    expect(await storedEntries(page)).toEqual([]);
  });
});
