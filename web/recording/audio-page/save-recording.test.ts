import { afterEach, describe, expect, it, vi } from "vitest";
import { readStagedBookmarks, stageBookmark } from "../staged-bookmarks.ts";
import { RecordingSaveError, saveRecording, type SaveDependencies, type SaveRecordingRequest } from "./save-recording.ts";

const blob = new Blob(["audio"], { type: "audio/webm" });
const request = (extra: Partial<SaveRecordingRequest> = {}): SaveRecordingRequest => ({
  title: "Lecture",
  blob,
  durationMs: 5_000,
  localSessionId: "local-1",
  recoveryId: "recording-local-1",
  supplementaryFiles: [],
  ...extra,
});

/** Dependencies that log each step; `upload` decides whether the safety copy is made and whether the upload works. */
function deps(upload: { cached: boolean; fails?: boolean }, overrides: Partial<SaveDependencies> = {}) {
  const steps: string[] = [];
  const d: SaveDependencies = {
    upload: vi.fn(async (_request, _store, onCached) => {
      steps.push(upload.cached ? "copy stored" : "copy failed");
      await onCached?.(upload.cached);
      steps.push("upload");
      if (upload.fails) throw new Error("offline");
      return { sessionId: "s-1", uploadId: "u-1" };
    }),
    clearRecovery: vi.fn(async (ids) => void steps.push(`clear ${ids.recordingRecoveryId}${ids.resumedFromRecoveryId ? ` + ${ids.resumedFromRecoveryId}` : ""}`)),
    fixDuration: vi.fn(async (b: Blob) => b),
    postBookmarks: vi.fn(async () => void steps.push("bookmarks")),
    uploadSupplementary: vi.fn(async ({ file }) => (steps.push(`supplementary ${file.name}`), "u-2")),
    fileIntoFolder: vi.fn(async () => void steps.push("filed")),
    resetSessions: vi.fn(() => void steps.push("reset")),
    sleep: vi.fn(async () => undefined),
    ...overrides,
  };
  return { d, steps };
}

afterEach(() => localStorage.clear());

describe("saving a recording", () => {
  it("clears the page's slices only once the safety copy holds them, then files the session", async () => {
    const { d, steps } = deps({ cached: true });
    const slides = new File(["pdf"], "deck.pdf", { type: "application/pdf" });
    const outcome = await saveRecording(request({ restoredRecoveryId: "recording-old", folderId: "f-1", supplementaryFiles: [slides] }), d);
    expect(steps).toEqual(["copy stored", "clear recording-local-1 + recording-old", "upload", "supplementary deck.pdf", "filed", "reset"]);
    expect(outcome).toEqual({ sessionId: "s-1", filed: true });
    // A restored recording gets its duration written in.
    expect(d.fixDuration).toHaveBeenCalledWith(blob, 5_000);
  });

  it.each([
    ["the copy failed", { cached: false, fails: true }, ["copy failed", "upload"], true],
    ["the copy was stored", { cached: true, fails: true }, ["copy stored", "clear recording-local-1", "upload"], false],
  ])("a failed upload after %s never loses the recording", async (_name, upload, expected, ownCopyKept) => {
    const { d, steps } = deps(upload);
    const error = await saveRecording(request(), d).catch((thrown: unknown) => thrown);
    expect(error).toBeInstanceOf(RecordingSaveError);
    expect((error as RecordingSaveError).ownCopyKept).toBe(ownCopyKept);
    expect(steps).toEqual(expected);
  });

  it("refuses a recording without a byte before anything is sent or cleared", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { d, steps } = deps({ cached: true });
    const refused = await saveRecording(request({ blob: new Blob([], { type: "audio/mp4" }) }), d).catch((thrown: unknown) => thrown);
    expect(refused).toBeInstanceOf(RecordingSaveError);
    expect((refused as RecordingSaveError).ownCopyKept).toBe(true);
    expect(steps).toEqual([]);
    error.mockRestore();
  });

  it("without a safety copy clears the page's slices after the upload succeeded", async () => {
    const { d, steps } = deps({ cached: false });
    await saveRecording(request(), d);
    expect(steps.slice(0, 3)).toEqual(["copy failed", "upload", "clear recording-local-1"]);
  });

  it("retries the bookmark batch twice, 2,000 and 4,000 ms apart, then keeps the bookmarks", async () => {
    stageBookmark("local-1", 3);
    const postBookmarks = vi.fn(async () => Promise.reject(new Error("503")));
    const { d } = deps({ cached: true }, { postBookmarks });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await expect(saveRecording(request(), d)).resolves.toMatchObject({ sessionId: "s-1" });
    expect(postBookmarks).toHaveBeenCalledTimes(3);
    expect(postBookmarks).toHaveBeenCalledWith("u-1", [3_000]);
    expect(vi.mocked(d.sleep).mock.calls).toEqual([[2_000], [4_000]]);
    expect(readStagedBookmarks("local-1")).toHaveLength(1);
    warn.mockRestore();
  });

  it("a bookmark batch that succeeds on a retry clears the staged bookmarks", async () => {
    stageBookmark("local-1", 1);
    const postBookmarks = vi.fn().mockRejectedValueOnce(new Error("503")).mockResolvedValueOnce(undefined);
    const { d } = deps({ cached: true }, { postBookmarks });
    await saveRecording(request(), d);
    expect(postBookmarks).toHaveBeenCalledTimes(2);
    expect(readStagedBookmarks("local-1")).toEqual([]);
  });

  it("reports a folder that could not take the session, and goes on after a failed slide upload", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { d, steps } = deps({ cached: true }, { fileIntoFolder: vi.fn(async () => Promise.reject(new Error("403"))), uploadSupplementary: vi.fn(async () => Promise.reject(new Error("413"))) });
    const outcome = await saveRecording(request({ folderId: "f-1", supplementaryFiles: [new File(["x"], "a.pdf"), new File(["y"], "b.pdf")] }), d);
    expect(outcome.filed).toBe(false);
    expect(d.uploadSupplementary).toHaveBeenCalledTimes(2);
    expect(steps.at(-1)).toBe("reset");
    warn.mockRestore();
  });
});
