// The local data wipe at sign-out in the desktop host, and the guard in front of the sign-out.
import type { Page } from "@playwright/test";
import { SEED_PASSWORD, SEED_USERS } from "../../../testing/fake-service/seed.ts";
import { expect, test } from "./harness-fixtures.ts";

test.use({ desktopHost: true });

const DEVICE_KEYS = ["vt-theme", "vt-zoom", "vt-data-owner", "vt-data-owner-salt", "vt-screen-recording-preferences"];
const RECORDING_KEYS = ["vt-upload-recovery", "vt-bookmarks-rec-1"];
const USER_KEYS = ["vt-ui", "vt-onboarding", "vt-search-history", "vt-transcript-cache", "vt-reading-voice"];

async function seedStorageAndSignIn(page: Page) {
  await page.evaluate(
    async ([keys, address, password]) => {
      for (const key of keys) localStorage.setItem(key, "{}");
      localStorage.setItem("unprefixed-key", "stays");
      const answer = await window.__vtAuth.authApi.login(address, password, true);
      window.__vtAuth.auth.getState().setAuth(answer.self, answer.accessToken);
    },
    [[...DEVICE_KEYS, ...RECORDING_KEYS, ...USER_KEYS], SEED_USERS.student.email, SEED_PASSWORD] as const,
  );
}

const vtKeys = (page: Page) => page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith("vt-")).sort());

test("a full sign-out keeps only the device's keys and deletes recordings and logs", async ({ page, openHarness, host }) => {
  host!.handle("list_recording_files", () => [{ recordingId: "screen-recording-1", fileSizeBytes: 10, modifiedMs: 1 }]);
  host!.handle("delete_all_recording_files", () => ({ deferredRecordingIds: [] }));
  host!.handle("clear_log_files", () => null);
  await openHarness();
  await seedStorageAndSignIn(page);

  await page.evaluate(() => window.__vtAuth.auth.getState().logout());
  await expect.poll(() => host!.callsOf("clear_log_files").length).toBe(1);
  await expect.poll(() => vtKeys(page)).toEqual([...DEVICE_KEYS].sort());
  expect(host!.callsOf("delete_all_recording_files")).toHaveLength(1);
  expect(host!.keychain.pair).toBeNull();
  expect(await page.evaluate(() => localStorage.getItem("unprefixed-key"))).toBe("stays");
  expect(await page.evaluate(() => window.__vtAuth.auth.getState().isAuthenticated)).toBe(false);
});

test("a forced sign-out keeps unsent recordings and deletes no native file", async ({ page, openHarness, host, fakeService }) => {
  host!.handle("delete_all_recording_files", () => ({ deferredRecordingIds: [] }));
  await openHarness();
  await seedStorageAndSignIn(page);
  fakeService.state.revokeTokensOf(SEED_USERS.student.id); // the next request and its renewal are refused

  const status = await page.evaluate(() => window.__vtAuth.api.apiJson("/self").catch((error: { status: number }) => error.status));
  expect(status).toBe(401);
  await expect.poll(() => page.evaluate(() => window.__vtAuth.auth.getState().isAuthenticated)).toBe(false);
  expect(await vtKeys(page)).toEqual([...DEVICE_KEYS, ...RECORDING_KEYS].sort());
  expect(host!.callsOf("delete_all_recording_files")).toEqual([]);
  expect(host!.callsOf("clear_log_files")).toEqual([]);
});

test("a recording the host defers stays in the wipe marker with an error line", async ({ page, openHarness, host }) => {
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  host!.handle("list_recording_files", () => []);
  host!.handle("delete_all_recording_files", () => ({ deferredRecordingIds: ["screen-recording-live"] }));
  host!.handle("clear_log_files", () => null);
  await openHarness();

  await page.evaluate(() => window.__vtAuth.wipe());
  const marker = await page.evaluate(() => JSON.parse(localStorage.getItem("vt-wipe-recordings-pending") ?? "null"));
  expect(marker).toEqual({ requestedAt: expect.any(Number), attempts: 0, recordingIds: ["screen-recording-live"] });
  expect(errors.some((line) => line.includes("Native recording files survived the wipe; deferring to next launch"))).toBe(true);
});

test.describe("the recovery cache in IndexedDB", () => {
  const openCache = (page: Page) =>
    page.evaluate(
      () =>
        new Promise<{ version: number; counts: number[] } | null>((resolve, reject) => {
          void indexedDB.databases().then((list) => {
            if (!list.some((db) => db.name === "vt-upload-recovery")) return resolve(null);
            const request = indexedDB.open("vt-upload-recovery");
            request.onerror = () => reject(request.error);
            request.onsuccess = () => {
              const db = request.result;
              const transaction = db.transaction(["blobs", "chunks"]);
              const counts: number[] = [];
              for (const name of ["blobs", "chunks"]) {
                const count = transaction.objectStore(name).count();
                count.onsuccess = () => counts.push(count.result);
              }
              transaction.oncomplete = () => {
                db.close();
                resolve({ version: db.version, counts });
              };
            };
          });
        }),
    );

  test.beforeEach(({ host }) => {
    host!.handle("list_recording_files", () => []);
    host!.handle("delete_all_recording_files", () => ({ deferredRecordingIds: [] }));
    host!.handle("clear_log_files", () => null);
  });

  test("a full wipe empties both stores at whatever version the upload cache has reached", async ({ page, openHarness }) => {
    await openHarness();
    await page.evaluate(
      () =>
        new Promise<void>((resolve, reject) => {
          const request = indexedDB.open("vt-upload-recovery", 7);
          request.onupgradeneeded = () => {
            request.result.createObjectStore("blobs", { keyPath: "recoveryId" }).put({ recoveryId: "rec-1", blob: "x" });
            request.result.createObjectStore("chunks", { keyPath: "key" }).put({ key: "rec-1:0", recoveryId: "rec-1" });
          };
          request.onerror = () => reject(request.error);
          request.onsuccess = () => {
            request.result.close();
            resolve();
          };
        }),
    );
    expect(await openCache(page)).toEqual({ version: 7, counts: [1, 1] });

    await page.evaluate(() => window.__vtAuth.wipe());
    expect(await openCache(page)).toEqual({ version: 7, counts: [0, 0] });
  });

  test("a wipe on a device without the cache creates none", async ({ page, openHarness }) => {
    await openHarness();
    await page.evaluate(() => window.__vtAuth.wipe());
    expect(await openCache(page)).toBeNull();
  });
});

test.describe("the logout guard", () => {
  async function mountWithEntry(page: Page, entry: Record<string, unknown>) {
    await seedStorageAndSignIn(page);
    await page.evaluate((pending) => {
      window.__vtAuth.recovery.getState().addPendingSession(pending);
      window.__vtAuth.mountGuard();
    }, entry);
  }

  test("with an own pending upload it asks once on a double click and signs out once on a double confirm", async ({ page, openHarness, host }) => {
    host!.handle("delete_all_recording_files", () => ({ deferredRecordingIds: [] }));
    await openHarness();
    await mountWithEntry(page, { recoveryId: "rec-1", type: "recording", upload: { ownerUserId: SEED_USERS.student.id, phase: "transferring" } });

    await page.getByRole("button", { name: "Sign out" }).dblclick();
    await expect(page.getByRole("alertdialog", { name: "Uploads in progress" })).toHaveCount(1);
    await page.getByRole("button", { name: "Sign out anyway" }).dblclick();
    await expect(page.getByRole("alertdialog")).toHaveCount(0);

    expect(await page.evaluate(() => window.__vtAuth.signOuts())).toBe(1);
    expect(await page.evaluate(() => window.__vtAuth.auth.getState().isAuthenticated)).toBe(false);
    expect(await vtKeys(page)).toContain("vt-upload-recovery");
    expect(host!.callsOf("delete_all_recording_files")).toEqual([]);
  });

  test("a browser recording without an upload plan also asks first", async ({ page, openHarness }) => {
    await openHarness();
    await mountWithEntry(page, { recoveryId: "rec-2", type: "recording" });
    await page.getByRole("button", { name: "Sign out" }).click();
    await expect(page.getByRole("alertdialog", { name: "Uploads in progress" })).toBeVisible();
    await page.getByRole("button", { name: "Keep uploading" }).click();
    await expect(page.getByRole("alertdialog")).toHaveCount(0);
    expect(await page.evaluate(() => window.__vtAuth.signOuts())).toBe(0);
  });

  test("another user's pending upload does not ask, and the full wipe removes it", async ({ page, openHarness, host }) => {
    host!.handle("list_recording_files", () => []);
    host!.handle("delete_all_recording_files", () => ({ deferredRecordingIds: [] }));
    host!.handle("clear_log_files", () => null);
    await openHarness();
    await mountWithEntry(page, { recoveryId: "rec-3", type: "file-upload", upload: { ownerUserId: "someone-else" } });
    await page.getByRole("button", { name: "Sign out" }).click();
    await expect.poll(() => page.evaluate(() => window.__vtAuth.signOuts())).toBe(1);
    await expect(page.getByRole("alertdialog")).toHaveCount(0);
    await expect.poll(() => vtKeys(page)).toEqual([...DEVICE_KEYS].sort());
    expect(await page.evaluate(() => window.__vtAuth.recovery.getState().pendingSessions)).toEqual([]);
  });
});
