// Emptying the IndexedDB recovery cache of recording chunks ("vt-upload-recovery": stores
// "blobs" and "chunks") in one read-write transaction. The upload cache owns the database's
// schema and version, so it is opened at whatever version it has; one that does not exist yet
// is not created here.
export const RECOVERY_DB_NAME = "vt-upload-recovery";
const RECOVERY_STORES = ["blobs", "chunks"] as const;

/** The database, or null when there is none. */
function openExistingRecoveryDb(factory: IDBFactory): Promise<IDBDatabase | null> {
  return new Promise((resolve, reject) => {
    const request = factory.open(RECOVERY_DB_NAME);
    let created = false;
    request.onupgradeneeded = () => {
      // Only a database that did not exist gets an upgrade without a version asked for.
      created = true;
      request.transaction?.abort();
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = (event) => {
      if (created) {
        event.preventDefault();
        resolve(null);
      } else reject(request.error);
    };
  });
}

export async function clearRecoveryCache(factory: IDBFactory = globalThis.indexedDB): Promise<void> {
  const db = await openExistingRecoveryDb(factory);
  if (!db) return;
  try {
    const stores = RECOVERY_STORES.filter((name) => db.objectStoreNames.contains(name));
    if (stores.length === 0) return;
    await new Promise<void>((resolve, reject) => {
      const transaction = db.transaction(stores, "readwrite");
      for (const name of stores) transaction.objectStore(name).clear();
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}
