// Helpers of the upload and recovery page tests: recovery entries seeded into the stored index on
// the first load, and cached bytes put into the recovery database of the open page.
import type { Page } from "@playwright/test";

export interface SeedEntry {
  recoveryId: string;
  type: "recording" | "file-upload" | "captioner-session";
  title: string;
  filename: string;
  mimeType: string;
  durationMs: number | null;
  blobSizeBytes: number;
  /** Seconds before the test's start. */
  ageSeconds: number;
  upload?: Record<string, unknown>;
}

/**
 * Seeds the stored index on the first load, and the cached bytes (`size` bytes of the entry's type)
 * of the entries named in `cached`; the page reads those only when it recovers them.
 */
export async function seedRecoveryIndex(page: Page, entries: readonly SeedEntry[], cached: readonly string[] = []): Promise<void> {
  await page.addInitScript(
    ({ seeded, cachedIds }) => {
      if (sessionStorage.getItem("vt-test-recovery-seeded")) return;
      sessionStorage.setItem("vt-test-recovery-seeded", "1");
      const now = Date.now();
      const pendingSessions = seeded.map(({ ageSeconds, ...entry }) => ({ ...entry, createdAt: now - ageSeconds * 1_000 }));
      localStorage.setItem("vt-upload-recovery", JSON.stringify({ state: { pendingSessions }, version: 1 }));
      const put = (window as unknown as { __putCachedBlob: (id: string, size: number, type: string) => Promise<void> }).__putCachedBlob;
      for (const entry of seeded.filter((item) => cachedIds.includes(item.recoveryId))) void put(entry.recoveryId, entry.blobSizeBytes, entry.mimeType);
    },
    { seeded: entries, cachedIds: cached },
  );
}

/** Defines the page's helper that puts `size` bytes of a type into the recovery database as an entry's whole blob. */
export async function installBlobHelper(page: Page): Promise<void> {
  await page.addInitScript(() => {
    (window as unknown as { __putCachedBlob: unknown }).__putCachedBlob = (recoveryId: string, size: number, type: string) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open("vt-upload-recovery", 2);
        open.onupgradeneeded = () => {
          open.result.createObjectStore("blobs", { keyPath: "recoveryId" });
          open.result.createObjectStore("chunks", { keyPath: "key" }).createIndex("recoveryId", "recoveryId", { unique: false });
        };
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const bytes = new Uint8Array(size).map((_, index) => index % 251);
          const transaction = open.result.transaction("blobs", "readwrite");
          transaction.objectStore("blobs").put({ recoveryId, blob: new Blob([bytes], { type }) });
          transaction.oncomplete = () => {
            open.result.close();
            resolve();
          };
          transaction.onerror = () => reject(transaction.error);
        };
      });
  });
}

export const storedEntries = (page: Page) =>
  page.evaluate(() => (JSON.parse(localStorage.getItem("vt-upload-recovery") ?? "{}").state?.pendingSessions ?? []) as { recoveryId: string; localSessionId?: string }[]);

/** The recovery ids whose whole blob the recovery database holds. */
export const cachedIds = (page: Page) =>
  page.evaluate(
    () =>
      new Promise<string[]>((resolve, reject) => {
        const open = indexedDB.open("vt-upload-recovery", 2);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const keys = open.result.transaction("blobs").objectStore("blobs").getAllKeys();
          keys.onsuccess = () => {
            open.result.close();
            resolve((keys.result as string[]).sort());
          };
          keys.onerror = () => reject(keys.error);
        };
      }),
  );
