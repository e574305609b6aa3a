// The uploads-in-progress panel on the dashboard: its rows for the stored plans, offline, retry
// and discard by keyboard, and where the focus goes once the panel empties.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const STUDENT = "user-student";
const KEY = "vt-upload-recovery";

/** The recovery index, as a finished recording of an earlier run left it. */
async function seedIndex(page: Page, plans: Array<{ id: string; title: string; plan: Record<string, unknown> }>): Promise<void> {
  await page.addInitScript(
    ([key, rows, owner]) => {
      if (sessionStorage.getItem("vt-test-index-seeded")) return;
      sessionStorage.setItem("vt-test-index-seeded", "1");
      const now = Date.now();
      const pendingSessions = rows.map(({ id, title, plan }) => ({
        recoveryId: id,
        type: "recording",
        title,
        filename: `${id}.mov`,
        mimeType: "video/quicktime",
        durationMs: 60_000,
        blobSizeBytes: 12_000_000,
        createdAt: now,
        nativeRecordingId: id,
        upload: { ownerUserId: owner, partSize: 5_242_880, totalParts: 3, completedParts: [], updatedAt: now, ...plan },
      }));
      localStorage.setItem(key, JSON.stringify({ state: { pendingSessions }, version: 1 }));
    },
    [KEY, plans, STUDENT] as const,
  );
}

const storedIds = (page: Page) =>
  page.evaluate((key) => (JSON.parse(localStorage.getItem(key) ?? '{"state":{"pendingSessions":[]}}').state.pendingSessions as { recoveryId: string }[]).map((entry) => entry.recoveryId), KEY);

test("lists failed and waiting uploads, goes offline, and discards by keyboard until focus leaves the emptied panel", async ({ page, fakeService, openApp }, testInfo) => {
  await seedStoredSignIn(page, fakeService, "student");
  await seedIndex(page, [
    { id: "rec-failed", title: "Organic chemistry", plan: { phase: "failed", lastErrorKind: "terminal", notifiedErrorKind: "terminal" } },
    // Waiting after a failure a moment ago: the queue leaves it resting.
    { id: "rec-waiting", title: "Linear algebra", plan: { phase: "waiting", lastErrorKind: "network" } },
    { id: "rec-other", title: "Someone else's", plan: { phase: "failed", lastErrorKind: "terminal", ownerUserId: "user-other" } },
  ]);
  await openApp("/dashboard");
  const panel = page.getByRole("region", { name: "Uploads in progress" });
  await expect(panel.getByRole("button", { name: /Uploads in progress \(2\)/ })).toContainText("1 failed");
  const rows = panel.getByRole("listitem");
  await expect(rows).toHaveCount(2);
  await expect(rows.nth(0)).toContainText("Organic chemistry");
  await expect(rows.nth(0)).toContainText("Upload failed");
  await expect(rows.nth(1)).toContainText("Waiting to retry...");
  await expect(panel.getByRole("progressbar", { name: "Linear algebra" })).toHaveAttribute("aria-valuenow", "0");

  for (const scheme of ["light", "dark"] as const) {
    // The theme follows the system's scheme as the app starts.
    if (scheme === "dark") {
      await page.emulateMedia({ colorScheme: scheme });
      await page.reload();
      await expect(rows).toHaveCount(2);
      expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    }
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 800 });
      await panel.screenshot({ path: testInfo.outputPath(`panel-${scheme}-${width}.png`) });
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });

  await page.context().setOffline(true);
  await expect(rows.nth(1)).toContainText("Waiting for a connection...");
  await page.context().setOffline(false);
  await expect(rows.nth(1)).toContainText("Waiting to retry...");

  const discard = panel.getByRole("button", { name: "Discard Organic chemistry" });
  await discard.focus();
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("dialog", { name: "Discard session?" });
  await expect(dialog).toContainText("This recording will be deleted from this device.");
  await dialog.getByRole("button", { name: "No, keep it" }).press("Enter");
  await expect(dialog).toBeHidden();
  await expect(rows).toHaveCount(2);
  await discard.press("Enter");
  await dialog.getByRole("button", { name: "Yes, discard" }).press("Enter");
  await expect(page.getByText("Session discarded")).toBeVisible();
  await expect(rows).toHaveCount(1);
  expect(await storedIds(page)).toEqual(["rec-waiting", "rec-other"]);
});

test("the last discard moves the focus to the content; retry starts a pass over a reset plan", async ({ page, fakeService, openApp }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await seedIndex(page, [
    { id: "rec-a", title: "Retried", plan: { phase: "failed", lastErrorKind: "terminal", notifiedErrorKind: "terminal", consecutiveFailures: 10 } },
    { id: "rec-b", title: "Discarded", plan: { phase: "failed", lastErrorKind: "terminal", notifiedErrorKind: "terminal" } },
  ]);
  await openApp("/dashboard");
  const panel = page.getByRole("region", { name: "Uploads in progress" });
  await expect(panel.getByRole("listitem")).toHaveCount(2);

  // Outside the desktop host the file cannot be read, so the retried pass fails once: the reset
  // plan counts that failure from zero and waits instead of failing for good.
  await panel.getByRole("button", { name: "Retry upload of Retried" }).press("Enter");
  await expect(page.getByRole("status").filter({ hasText: 'The upload of "Retried" is waiting to retry.' })).toBeAttached();
  await expect(panel.getByRole("listitem").nth(0)).toContainText("Waiting to retry...");
  const retried = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)!).state.pendingSessions[0].upload, "vt-upload-recovery");
  expect(retried).toMatchObject({ phase: "waiting", consecutiveFailures: 1 });
  expect(retried.notifiedErrorKind).toBeUndefined();

  await page.evaluate((key) => {
    const stored = JSON.parse(localStorage.getItem(key)!);
    stored.state.pendingSessions = stored.state.pendingSessions.filter((entry: { recoveryId: string }) => entry.recoveryId === "rec-b");
    localStorage.setItem(key, JSON.stringify(stored));
  }, "vt-upload-recovery");
  await page.reload();
  await expect(panel.getByRole("listitem")).toHaveCount(1);
  await panel.getByRole("button", { name: "Discard Discarded" }).press("Enter");
  await page.getByRole("dialog", { name: "Discard session?" }).getByRole("button", { name: "Yes, discard" }).press("Enter");
  await expect(panel).toBeHidden();
  await expect(page.locator("#main-content")).toBeFocused();
});
