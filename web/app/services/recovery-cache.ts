// Emptying the IndexedDB recovery cache of recording chunks ("vt-upload-recovery": stores
// "blobs" and "chunks") in one read-write transaction.
export const RECOVERY_DB_NAME = "vt-upload-recovery";
export const RECOVERY_DB_VERSION = 2;

function openRecoveryDb(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(RECOVERY_DB_NAME, RECOVERY_DB_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains("blobs")) db.createObjectStore("blobs", { keyPath: "recoveryId" });
      if (!db.objectStoreNames.contains("chunks")) {
        db.createObjectStore("chunks", { keyPath: "key" }).createIndex("recoveryId", "recoveryId", { unique: false });
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

export async function clearRecoveryCache(factory: IDBFactory = globalThis.indexedDB): Promise<void> {
  const db = await openRecoveryDb(factory);
  try {
    await new Promise<void>((resolve, reject) => {
      const transaction = db.transaction(["blobs", "chunks"], "readwrite");
      transaction.objectStore("blobs").clear();
      transaction.objectStore("chunks").clear();
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}
