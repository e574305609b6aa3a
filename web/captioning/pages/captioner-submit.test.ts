import { describe, expect, it, vi } from "vitest";
import type { PendingSession } from "../../app/services/recovery-index.ts";
import { retryRecording, submitRecording, SubmitError, type SubmitDependencies } from "./captioner-submit.ts";
import { pickRecorderType } from "./use-captioner-recorder.ts";

function fakeDeps(overrides: Partial<SubmitDependencies> = {}) {
  const cache = new Map<string, Blob>();
  const entries = new Map<string, PendingSession>();
  const deps: SubmitDependencies = {
    putBlob: async (id, blob) => void cache.set(id, blob),
    getBlob: async (id) => cache.get(id) ?? null,
    deleteBlob: async (id) => void cache.delete(id),
    addEntry: (entry) => void entries.set(entry.recoveryId, entry),
    findEntry: (id) => entries.get(id),
    removeEntry: (id) => void entries.delete(id),
    upload: vi.fn(async () => "server-id"),
    now: () => 1_000,
    ...overrides,
  };
  return { deps, cache, entries };
}

const recording = { audioBlob: new Blob(["opus bytes"], { type: "audio/webm;codecs=opus" }), durationMs: 65_000, mimeType: "audio/webm;codecs=opus" };

describe("submitting a captioner recording", () => {
  it("caches, indexes and uploads it as the session's recording, then clears both", async () => {
    const { deps, cache, entries } = fakeDeps({
      upload: vi.fn(async () => {
        expect(cache.get("captioner-s1")).toBe(recording.audioBlob);
        expect(entries.get("captioner-s1")).toMatchObject({ type: "captioner-session", title: "Chem", filename: "captioner-session.webm", durationMs: 65_000, localSessionId: "s1", blobSizeBytes: 10 });
        return "server-id";
      }),
    });
    await submitRecording(deps, "s1", "Chem", recording);
    expect(deps.upload).toHaveBeenCalledWith(expect.objectContaining({ localSessionId: "s1", title: "Chem", audioBlob: recording.audioBlob, durationMs: 65_000 }));
    expect([cache.size, entries.size]).toEqual([0, 0]);
  });

  it("keeps entry and cache when the upload fails, and the retry sends the cached blob", async () => {
    const failing = vi.fn(async () => {
      throw new Error("offline");
    });
    const { deps, cache, entries } = fakeDeps({ upload: failing });
    const failure = await submitRecording(deps, "s1", "Chem", recording).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(SubmitError);
    expect((failure as SubmitError).held.cached).toBe(true);
    expect([cache.has("captioner-s1"), entries.has("captioner-s1")]).toEqual([true, true]);
    const upload = vi.fn(async () => "server-id");
    await retryRecording({ ...deps, upload }, "s1", null);
    expect(upload).toHaveBeenCalledWith(expect.objectContaining({ title: "Chem", durationMs: 65_000, audioBlob: recording.audioBlob }));
    expect([cache.size, entries.size]).toEqual([0, 0]);
  });

  it("still uploads when the cache refuses the blob, holding it in memory for the retry", async () => {
    const { deps, entries } = fakeDeps({
      putBlob: async () => {
        throw new DOMException("quota", "QuotaExceededError");
      },
      upload: vi.fn(async () => {
        throw new Error("offline");
      }),
    });
    const failure = (await submitRecording(deps, "s1", "Chem", recording).catch((error: unknown) => error)) as SubmitError;
    expect(deps.upload).toHaveBeenCalledTimes(1);
    expect([failure.held.cached, failure.held.recording.audioBlob, entries.size]).toEqual([false, recording.audioBlob, 0]);
    const upload = vi.fn(async () => "server-id");
    await retryRecording({ ...deps, upload }, "s1", failure.held);
    expect(upload).toHaveBeenCalledWith(expect.objectContaining({ title: "Chem", audioBlob: recording.audioBlob, durationMs: 65_000 }));
  });

  it("fails the retry when neither the page nor the cache holds the audio", async () => {
    const { deps } = fakeDeps();
    await expect(retryRecording(deps, "s1", null)).rejects.toThrow("Recovery blob not found in IndexedDB");
  });
});

describe("the recorder's type", () => {
  it.each([
    [["audio/webm;codecs=opus", "audio/webm"], "audio/webm;codecs=opus"],
    [["audio/webm"], "audio/webm"],
    [["audio/mp4"], ""],
  ])("with %j supported asks for %j", (supported, wanted) => expect(pickRecorderType((type) => supported.includes(type))).toBe(wanted));
});
