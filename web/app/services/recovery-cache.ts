// The IndexedDB recovery cache "vt-upload-recovery" (version 2): whole blobs in "blobs" and the
// one-second chunks of a recording in progress in "chunks", keyed "<recoveryId>:<six digits>" so
// that the key order is the chunk order. Every operation opens the database anew and settles when
// its transaction completes.
import fixWebmDurationInHeader from "fix-webm-duration";
import { createLogger } from "../core/logger.ts";

const log = createLogger("UploadRecovery");

export const RECOVERY_DB_NAME = "vt-upload-recovery";
export const RECOVERY_DB_VERSION = 2;
const BLOBS = "blobs";
const CHUNKS = "chunks";
const RECOVERY_STORES = [BLOBS, CHUNKS] as const;

interface ChunkRecord {
  key: string;
  recoveryId: string;
  chunkIndex: number;
  chunk: Blob;
}

/** "id:000042" for chunk 42 of "id". */
export const chunkKey = (recoveryId: string, chunkIndex: number): string => `${recoveryId}:${String(chunkIndex).padStart(6, "0")}`;

const indexedDb = (): IDBFactory => globalThis.indexedDB;

function openRecoveryDb(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDb().open(RECOVERY_DB_NAME, RECOVERY_DB_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(BLOBS)) db.createObjectStore(BLOBS, { keyPath: "recoveryId" });
      if (!db.objectStoreNames.contains(CHUNKS)) db.createObjectStore(CHUNKS, { keyPath: "key" }).createIndex("recoveryId", "recoveryId", { unique: false });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Runs `work` in one transaction and answers what it set once the transaction completed. */
async function inTransaction<T>(stores: readonly string[], mode: IDBTransactionMode, work: (transaction: IDBTransaction, answer: (value: T) => void) => void): Promise<T> {
  const db = await openRecoveryDb();
  try {
    return await new Promise<T>((resolve, reject) => {
      let value: T;
      const transaction = db.transaction([...stores], mode);
      transaction.oncomplete = () => resolve(value);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error ?? new Error("The recovery cache transaction was aborted"));
      work(transaction, (result) => {
        value = result;
      });
    });
  } finally {
    db.close();
  }
}

export function putRecoveryBlob(recoveryId: string, blob: Blob): Promise<void> {
  return inTransaction<void>([BLOBS], "readwrite", (transaction) => void transaction.objectStore(BLOBS).put({ recoveryId, blob }));
}

export function putRecoveryChunk(recoveryId: string, chunkIndex: number, chunk: Blob): Promise<void> {
  const record: ChunkRecord = { key: chunkKey(recoveryId, chunkIndex), recoveryId, chunkIndex, chunk };
  return inTransaction<void>([CHUNKS], "readwrite", (transaction) => void transaction.objectStore(CHUNKS).put(record));
}

function chunkRecords(transaction: IDBTransaction, recoveryId: string, answer: (records: ChunkRecord[]) => void): void {
  const request = transaction.objectStore(CHUNKS).index("recoveryId").getAll(IDBKeyRange.only(recoveryId));
  request.onsuccess = () => answer((request.result as ChunkRecord[]).sort((a, b) => a.chunkIndex - b.chunkIndex));
}

export async function getRecoveryChunks(recoveryId: string): Promise<Blob[]> {
  const records = await inTransaction<ChunkRecord[]>([CHUNKS], "readonly", (transaction, answer) => chunkRecords(transaction, recoveryId, answer));
  return records.map((record) => record.chunk);
}

/** The chunks joined in order when there are any, else the whole blob, else null. */
export async function getRecoveryBlob(recoveryId: string): Promise<Blob | null> {
  const found = await inTransaction<{ chunks: ChunkRecord[]; blob: Blob | null }>([BLOBS, CHUNKS], "readonly", (transaction, answer) => {
    const result: { chunks: ChunkRecord[]; blob: Blob | null } = { chunks: [], blob: null };
    answer(result);
    chunkRecords(transaction, recoveryId, (records) => {
      result.chunks = records;
    });
    const request = transaction.objectStore(BLOBS).get(recoveryId);
    request.onsuccess = () => {
      result.blob = (request.result as { blob?: Blob } | undefined)?.blob ?? null;
    };
  });
  if (found.chunks.length > 0) return new Blob(found.chunks.map((record) => record.chunk));
  return found.blob;
}

/** Whether anything is cached for the id. */
export async function hasRecoveryData(recoveryId: string): Promise<boolean> {
  return inTransaction<boolean>([BLOBS, CHUNKS], "readonly", (transaction, answer) => {
    answer(false);
    const blob = transaction.objectStore(BLOBS).count(recoveryId);
    blob.onsuccess = () => blob.result > 0 && answer(true);
    const chunks = transaction.objectStore(CHUNKS).index("recoveryId").count(IDBKeyRange.only(recoveryId));
    chunks.onsuccess = () => chunks.result > 0 && answer(true);
  });
}

/** Deletes the whole blob and every chunk of the id in one transaction. */
export function deleteRecovery(recoveryId: string): Promise<void> {
  return inTransaction<void>([BLOBS, CHUNKS], "readwrite", (transaction) => {
    transaction.objectStore(BLOBS).delete(recoveryId);
    const cursor = transaction.objectStore(CHUNKS).index("recoveryId").openKeyCursor(IDBKeyRange.only(recoveryId));
    cursor.onsuccess = () => {
      const current = cursor.result;
      if (!current) return;
      transaction.objectStore(CHUNKS).delete(current.primaryKey);
      current.continue();
    };
  });
}

export { getRecoveryBlob as readRecoveryBlob, deleteRecovery as deleteRecoveryBlob };

/** The database, or null when there is none (the wipe does not create it). */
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

/** Empties both stores in one read-write transaction. */
export async function clearRecoveryCache(factory: IDBFactory = indexedDb()): Promise<void> {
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

const isWebm = (blob: Blob) => blob.type.toLowerCase().startsWith("audio/webm") || blob.type.toLowerCase().startsWith("video/webm");

/** A WebM blob with its duration written into the header; any other type, or a failure, unchanged. */
export async function fixWebmDuration(blob: Blob, durationMs: number): Promise<Blob> {
  if (!isWebm(blob)) return blob;
  try {
    return await fixWebmDurationInHeader(blob, durationMs, { logger: false });
  } catch (error) {
    log.warn("Failed to fix WebM duration, using original blob", error);
    return blob;
  }
}
