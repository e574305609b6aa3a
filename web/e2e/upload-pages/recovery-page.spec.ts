// The recovery page over a seeded index: what it lists and how old it says each entry is, the
// search, a recovery whose bytes are gone, a discard by keyboard, a cached recording recovered
// (uploaded with its length guessed from its size), and the record page's recovery errors. By
// keyboard alone: a selection discarded and everything discarded, each dialog cancelled first.
// In the desktop window: the host's leftover recordings listed with their probed length,
// discarded (the file deleted) or recovered (queued).
import type { Page } from "@playwright/test";
import { requestsTo } from "../folders/support.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";
import { signInOnHost } from "../updater/support.ts";
import { cachedIds, installBlobHelper, seedRecoveryIndex, storedEntries, type SeedEntry } from "./support.ts";

const entry = (recoveryId: string, title: string, ageSeconds: number, fields: Partial<SeedEntry> = {}): SeedEntry => ({
  recoveryId,
  type: "recording",
  title,
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 600_000,
  ageSeconds,
  ...fields,
});

test("recovery: listed rows and ages, search, missing bytes, a keyboard discard, and a recovered recording", async ({ page, openApp, fakeService }) => {
  await seedStoredSignIn(page, fakeService, "student");
  const plan = { phase: "waiting", ownerUserId: "someone", partSize: 5_242_880, totalParts: 1, completedParts: [], updatedAt: 0 };
  await installBlobHelper(page);
  await seedRecoveryIndex(
    page,
    [
    entry("rec-chem", "Chemistry lab", 0),
    entry("rec-old", "Old lecture", 7_200, { type: "file-upload", filename: "old.webm", mimeType: "video/webm", durationMs: 4_000, blobSizeBytes: 2_048 }),
    entry("rec-spare", "Spare take", 90_000),
    entry("rec-caption", "Captioned talk", 60, { type: "captioner-session" }),
    entry("rec-planned", "Queued upload", 60, { upload: plan }),
    ],
    ["rec-chem"],
  );
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/recovery");

  const rows = page.locator("tr[data-recovery-id]");
  await expect(rows).toHaveCount(3);
  await expect(page.locator("tr[data-recovery-id='rec-chem']")).toContainText("585.9 KB · Just now");
  await expect(page.locator("tr[data-recovery-id='rec-old']")).toContainText("2.0 KB · 0:04 · 2h ago");
  await expect(page.locator("tr[data-recovery-id='rec-spare']")).toContainText("1d ago");

  const search = page.getByRole("searchbox", { name: "Search" });
  await search.fill("  CHEM ");
  await expect(rows).toHaveCount(1);
  await search.fill("nothing like it");
  await expect(page.getByText("Nothing matched 'nothing like it'.")).toBeVisible();
  await search.fill("");
  await expect(rows).toHaveCount(3);

  await page.getByRole("button", { name: "Recover Old lecture" }).click();
  await expect(page.getByText("Cached data not found - it may have been cleared by the browser.")).toBeVisible();
  await expect(rows).toHaveCount(2);

  await page.getByRole("button", { name: "Discard Spare take" }).focus();
  await page.keyboard.press("Enter");
  const confirm = page.getByRole("alertdialog", { name: "Discard session?" }).or(page.getByRole("dialog", { name: "Discard session?" }));
  await expect(confirm).toBeVisible();
  await page.keyboard.press("Tab");
  await confirm.getByRole("button", { name: "Yes, discard" }).focus();
  await page.keyboard.press("Enter");
  await expect(page.getByText("Session discarded")).toBeVisible();
  await expect(rows).toHaveCount(1);

  await page.getByRole("button", { name: "Recover Chemistry lab" }).click();
  await expect(page.getByText('"Chemistry lab" uploaded successfully')).toBeVisible();
  await expect(page).toHaveURL(/\/dashboard$/);
  const session = fakeService.state.sessions.find((item) => item.title === "Chemistry lab")!;
  expect(session.uploads[0]).toMatchObject({ type: "vt-desktop-recording", duration: 100_000, status: "upload-complete" });
  expect(fakeService.parts.stats(session.uploads[0]!.id).assembled?.length).toBe(600_000);
  expect(requestsTo(fakeService, "POST", "/self/sessions")).toHaveLength(1);
  expect((await storedEntries(page)).map((item) => item.recoveryId).sort()).toEqual(["rec-caption", "rec-planned"]);

  // The record page's recovery of an unknown id.
  await page.evaluate(() => {
    history.pushState({}, "", "/record?recover=nope");
    dispatchEvent(new PopStateEvent("popstate"));
  });
  await expect(page.getByText("Recovery session not found")).toBeVisible();
  await expect(page.getByRole("toolbar", { name: "Recording controls" })).toBeVisible();
  await expect(page.getByRole("dialog", { name: "Save recording" })).toHaveCount(0);

  // A cached recording without a duration opens in the save dialog at once, its length taken
  // from its size, and cannot be recorded on.
  await page.evaluate(async () => {
    const stored = JSON.parse(localStorage.getItem("vt-upload-recovery")!);
    stored.state.pendingSessions.push({ recoveryId: "rec-restore", type: "recording", title: "Restored talk", filename: "recording.webm", mimeType: "audio/webm", durationMs: null, blobSizeBytes: 600_000, createdAt: Date.now() });
    localStorage.setItem("vt-upload-recovery", JSON.stringify(stored));
    await (window as unknown as { __putCachedBlob: (id: string, size: number, type: string) => Promise<void> }).__putCachedBlob("rec-restore", 600_000, "audio/webm");
  });
  // A load of its own: the index is read at start.
  await page.goto(page.url().replace(/\/record.*$/, "/record?recover=rec-restore"));
  const save = page.getByRole("dialog", { name: "Save recording" });
  await expect(save).toContainText("00 hrs 01 mins 40 secs");
  await expect(save.getByRole("textbox", { name: "Session name" })).toHaveValue("Restored talk");
  await save.getByRole("button", { name: "Cancel" }).click();
  await page.keyboard.press("Space");
  await expect(page.getByRole("toolbar", { name: "Recording controls" }).getByRole("button", { name: "Start recording" })).toHaveCount(0);
  await page.getByRole("toolbar", { name: "Recording controls" }).getByRole("button", { name: "Finish recording" }).click();
  await save.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Recording saved successfully")).toBeVisible();
  const restored = fakeService.state.sessions.find((item) => item.title === "Restored talk")!;
  expect(restored.uploads[0]).toMatchObject({ duration: 100_000 });
  expect((await storedEntries(page)).map((item) => item.recoveryId)).not.toContain("rec-restore");
});

const dialogNamed = (page: Page, name: string) => page.getByRole("dialog", { name });

/** Focuses the control and presses the key: the keyboard user's click. */
async function pressOn(page: Page, control: ReturnType<Page["getByRole"]>, key = "Enter") {
  await control.focus();
  await page.keyboard.press(key);
}

test("recovery by keyboard: discard a selection and then all, each confirmation cancelled first", async ({ page, openApp, fakeService }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await installBlobHelper(page);
  const plan = { phase: "waiting", ownerUserId: "someone", partSize: 5_242_880, totalParts: 1, completedParts: [], updatedAt: 0 };
  await seedRecoveryIndex(
    page,
    [
      entry("rec-a", "Alpha", 60),
      entry("rec-b", "Beta", 120),
      entry("rec-c", "Gamma", 180),
      entry("rec-d", "Delta", 240),
      entry("rec-caption", "Captioned talk", 60, { type: "captioner-session" }),
      entry("rec-planned", "Queued upload", 60, { upload: plan }),
    ],
    ["rec-a", "rec-b", "rec-c", "rec-d"],
  );
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/recovery");
  const rows = page.locator("tr[data-recovery-id]");
  await expect(rows).toHaveCount(4);
  await expect.poll(() => cachedIds(page)).toEqual(["rec-a", "rec-b", "rec-c", "rec-d"]);

  // Space ticks a row; the header box then shows the page as partly chosen.
  await pressOn(page, page.getByRole("checkbox", { name: "Alpha", exact: true }), "Space");
  await page.keyboard.press("Tab");
  await pressOn(page, page.getByRole("checkbox", { name: "Beta", exact: true }), "Space");
  await expect(page.getByRole("checkbox", { name: /^Select all/ })).toHaveAttribute("aria-checked", "mixed");
  const bar = page.getByRole("toolbar", { name: "2 selected" });
  const discardSelected = bar.getByRole("button", { name: "Discard" });

  await pressOn(page, discardSelected);
  const selected = dialogNamed(page, "Discard selected sessions?");
  await expect(selected.getByRole("button", { name: "No, keep it" })).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(selected).toBeHidden();
  await expect(discardSelected).toBeFocused();
  await expect(rows).toHaveCount(4);

  await page.keyboard.press("Enter");
  await expect(selected.getByRole("button", { name: "No, keep it" })).toBeFocused();
  await page.keyboard.press("Tab");
  await expect(selected.getByRole("button", { name: "Yes, discard" })).toBeFocused();
  // The focus stays inside the dialog.
  await page.keyboard.press("Tab");
  await expect(selected.getByRole("button", { name: "No, keep it" })).toBeFocused();
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Enter");
  await expect(page.getByText("Session discarded")).toBeVisible();
  await expect(rows).toHaveCount(2);
  await expect(bar).toHaveCount(0);
  expect((await storedEntries(page)).map((item) => item.recoveryId).sort()).toEqual(["rec-c", "rec-caption", "rec-d", "rec-planned"]);
  expect(await cachedIds(page)).toEqual(["rec-c", "rec-d"]);

  const discardAll = page.getByRole("button", { name: "Discard all" });
  await pressOn(page, discardAll);
  const all = dialogNamed(page, "Discard all sessions?");
  await expect(all).toContainText("All recordings listed here will be deleted from this device. This can't be undone.");
  await expect(all.getByRole("button", { name: "No, keep it" })).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(all).toBeHidden();
  await expect(discardAll).toBeFocused();
  await expect(rows).toHaveCount(2);

  await page.keyboard.press("Enter");
  await page.keyboard.press("Tab");
  await expect(all.getByRole("button", { name: "Yes, discard" })).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(page.getByText("All cached sessions discarded")).toBeVisible();
  await expect(page).toHaveURL(/\/dashboard$/);
  // Only the listed rows go: the captioner's entry and the queued upload stay.
  expect((await storedEntries(page)).map((item) => item.recoveryId).sort()).toEqual(["rec-caption", "rec-planned"]);
  expect(await cachedIds(page)).toEqual([]);
});

test.describe("in the desktop window", () => {
  test.use({ desktopHost: true });

  test("recovery: the host's leftover recordings are listed with their probed length, one discarded with its file, one queued", async ({ page, openApp, fakeService, host }) => {
    signInOnHost(host!, fakeService);
    const files = host!.recordings;
    files.addFile("rec-native-a", 4_096, 120);
    files.addFile("rec-native-b", 8_192, 60);
    files.probeDurations.set("rec-native-a", 65_000);
    files.probeDurations.set("rec-native-b", 3_000);
    await page.setViewportSize({ width: 1280, height: 800 });
    await openApp("/recovery");

    // The start-up salvage indexes the files; the page measures them.
    const rowA = page.locator("tr[data-recovery-id='rec-native-a']");
    const rowB = page.locator("tr[data-recovery-id='rec-native-b']");
    await expect(rowA).toContainText("Untitled screen recording");
    await expect(rowA).toContainText("4.0 KB · 1:05");
    await expect(rowB).toContainText("8.0 KB · 0:03");

    await pressOn(page, rowA.getByRole("button", { name: /^Discard/ }));
    const confirm = dialogNamed(page, "Discard session?");
    await expect(confirm).toContainText("This recording will be deleted from this device. This can't be undone.");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await expect(page.getByText("Session discarded")).toBeVisible();
    await expect(rowA).toHaveCount(0);
    expect(host!.callsOf("delete_recording_file")).toHaveLength(1);
    expect(files.fileIds()).toEqual(["rec-native-b"]);

    // The last row recovered: it is handed to the upload queue, and the page goes to the dashboard.
    await pressOn(page, rowB.getByRole("button", { name: /^Recover/ }));
    await expect(page.getByText("Uploading in the background. Track progress on the dashboard.")).toBeVisible();
    await expect(page).toHaveURL(/\/dashboard$/);
    await expect
      .poll(() => fakeService.state.sessions.find((item) => item.title === "Untitled screen recording")?.uploads[0]?.status)
      .toBe("upload-complete");
    const [upload] = fakeService.state.sessions.find((item) => item.title === "Untitled screen recording")!.uploads;
    expect(fakeService.parts.stats(upload!.id).assembled?.length).toBe(8_192);
  });
});
