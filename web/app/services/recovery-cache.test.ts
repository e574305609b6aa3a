// @vitest-environment node
import "fake-indexeddb/auto";
import { beforeEach, describe, expect, it } from "vitest";
import {
  chunkKey,
  clearRecoveryCache,
  deleteRecovery,
  fixWebmDuration,
  getRecoveryBlob,
  getRecoveryChunks,
  hasRecoveryData,
  putRecoveryBlob,
  putRecoveryChunk,
  RECOVERY_DB_NAME,
} from "./recovery-cache.ts";

const text = async (blob: Blob | null) => (blob === null ? null : await blob.text());

/** The keys of the chunk store, in key order. */
function storedChunkKeys(): Promise<IDBValidKey[]> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(RECOVERY_DB_NAME);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const request = open.result.transaction("chunks").objectStore("chunks").getAllKeys();
      request.onsuccess = () => {
        open.result.close();
        resolve(request.result);
      };
    };
  });
}

describe("the recovery cache", () => {
  beforeEach(() => clearRecoveryCache());

  it("keeps chunks under zero-padded keys and answers them in index order", async () => {
    for (const index of [42, 3, 10]) await putRecoveryChunk("rec", index, new Blob([`<${index}>`]));
    await putRecoveryChunk("other", 1, new Blob(["x"]));
    expect(chunkKey("rec", 42)).toBe("rec:000042");
    expect(await storedChunkKeys()).toEqual(["other:000001", "rec:000003", "rec:000010", "rec:000042"]);
    expect(await Promise.all((await getRecoveryChunks("rec")).map((chunk) => chunk.text()))).toEqual(["<3>", "<10>", "<42>"]);
  });

  it("prefers the chunks over a whole blob, falls back to it, and answers null for neither", async () => {
    await putRecoveryBlob("rec", new Blob(["whole"], { type: "audio/webm" }));
    expect(await text(await getRecoveryBlob("rec"))).toBe("whole");
    await putRecoveryChunk("rec", 1, new Blob(["b"]));
    await putRecoveryChunk("rec", 0, new Blob(["a"]));
    expect(await text(await getRecoveryBlob("rec"))).toBe("ab");
    expect(await getRecoveryBlob("missing")).toBeNull();
  });

  it("deletes the blob and every chunk of one id, and nothing of another", async () => {
    await putRecoveryBlob("rec", new Blob(["whole"]));
    for (const index of [0, 1, 2]) await putRecoveryChunk("rec", index, new Blob(["c"]));
    await putRecoveryBlob("keep", new Blob(["k"]));
    expect([await hasRecoveryData("rec"), await hasRecoveryData("keep"), await hasRecoveryData("none")]).toEqual([true, true, false]);
    await deleteRecovery("rec");
    expect([await hasRecoveryData("rec"), await text(await getRecoveryBlob("keep"))]).toEqual([false, "k"]);
    await clearRecoveryCache();
    expect(await hasRecoveryData("keep")).toBe(false);
  });

  it("leaves a blob that is not WebM unchanged", async () => {
    const mp4 = new Blob(["not webm"], { type: "audio/mp4" });
    expect(await fixWebmDuration(mp4, 5_000)).toBe(mp4);
    const broken = new Blob(["not really webm"], { type: "audio/webm" });
    expect(await text(await fixWebmDuration(broken, 5_000))).toBe("not really webm");
  });
});
