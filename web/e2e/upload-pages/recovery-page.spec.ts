// The recovery page over a seeded index: what it lists and how old it says each entry is, the
// search, a recovery whose bytes are gone, a discard by keyboard, a cached recording recovered
// (uploaded with its length guessed from its size), and the record page's recovery errors.
import { requestsTo } from "../folders/support.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";
import { installBlobHelper, seedRecoveryIndex, storedEntries, type SeedEntry } from "./support.ts";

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
