// A queued native recording uploaded by the step machine in Chromium: its parts read through the
// fake desktop host, sent to the fake service's part store, completed, its staged bookmarks posted
// and its file deleted only after the completion.
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { FakeRecordingFiles, fixtureBytes } from "../../../testing/fake-host/index.ts";
import { bookmarksData } from "../../../testing/fake-service/features/bookmarks.ts";
import { expect, storeDesktopSignIn, test } from "./harness-fixtures.ts";

const PART = 5_242_880;

test.describe("a queued native recording", () => {
  test.use({ desktopHost: true });
  let directory: string;
  test.beforeEach(() => {
    directory = mkdtempSync(join(tmpdir(), "vt-e2e-step-machine-"));
  });
  test.afterEach(() => rmSync(directory, { recursive: true, force: true }));

  test("uploads in four parts with one completion and the same bytes, then posts its bookmarks once and deletes the file", async ({ page, openHarness, fakeService, host }) => {
    // Sixteen megabytes through the fake host and the part store: slow on a busy machine.
    test.slow();
    const files = new FakeRecordingFiles(join(directory, "recordings"));
    const size = 3 * PART + 12_345;
    const id = "screen-recording-4a1d";
    files.addFile(id, size);
    // What the part store had assembled when the host was asked to delete the file.
    const atDelete: (string | null)[] = [];
    for (const [cmd, handler] of files.handlers()) {
      host!.handle(cmd, async (args, call) => {
        if (cmd === "delete_recording_file") {
          const completion = fakeService.requests().find((request) => request.status === 200 && request.path.endsWith("/complete-multipart-upload"));
          const uploadId = completion?.path.split("/")[3];
          atDelete.push(uploadId ? fakeService.parts.stats(uploadId).sha256 : null);
        }
        return handler(args, call);
      });
    }
    await openHarness();
    await storeDesktopSignIn(page, fakeService, host!);

    const outcome = await page.evaluate(
      async ([recordingId, fileSize]) => {
        const { recovery, stagedBookmarks, upload } = window.__vtUpload;
        const now = Date.now();
        recovery.getState().addPendingSession({
          recoveryId: recordingId,
          type: "recording",
          title: "Four parts",
          filename: "screen-recording.mov",
          mimeType: "video/quicktime",
          durationMs: 95_000,
          blobSizeBytes: fileSize,
          createdAt: now,
          localSessionId: "chromium-step-machine",
          nativeRecordingId: recordingId,
          upload: upload.createUploadPlan({ fileSizeBytes: fileSize, now, ownerUserId: "user-student" }),
        });
        stagedBookmarks.stageBookmark(recordingId, 12);
        stagedBookmarks.stageBookmark(recordingId, 47);
        const entry = recovery.getState().pendingSessions[0];
        const result = await upload.runQueuedNativeUpload(entry, upload.createNativeUploadDependencies({ signal: new AbortController().signal }));
        return { result, left: recovery.getState().pendingSessions.length, staged: stagedBookmarks.stagedBookmarkTimestamps(recordingId) };
      },
      [id, size] as const,
    );

    expect(outcome).toMatchObject({ result: { kind: "uploaded" }, left: 0, staged: [] });
    const { uploadId } = outcome.result as { uploadId: string };
    const sha256 = createHash("sha256").update(fixtureBytes(size)).digest("hex");
    const stats = fakeService.parts.stats(uploadId);
    expect(stats.puts.map((put) => [put.partNumber, put.size, put.status])).toEqual([
      [1, PART, 200],
      [2, PART, 200],
      [3, PART, 200],
      [4, 12_345, 200],
    ]);
    expect([stats.completions, stats.sha256]).toEqual([1, sha256]);
    expect(host!.callsOf("read_recording_chunk").map((call) => call.args)).toEqual([0, 1, 2, 3].map((index) => ({ recordingId: id, offset: index * PART, length: index === 3 ? 12_345 : PART })));
    // Deleted once, after the service had assembled the whole upload.
    expect(atDelete).toEqual([sha256]);
    expect(files.fileIds()).toEqual([]);
    const batches = fakeService.requests().filter((request) => request.method === "POST" && request.path === `/self/uploads/${uploadId}/bookmarks/batch`);
    expect(batches.map((request) => [request.status, request.body])).toEqual([[201, { timestamps: [12_000, 47_000] }]]);
    expect(bookmarksData(fakeService.state).byUpload.get(uploadId)?.map((bookmark) => bookmark.timestamp)).toEqual([12_000, 47_000]);
  });
});
