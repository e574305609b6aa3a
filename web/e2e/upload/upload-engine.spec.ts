// The upload engine in Chromium against the fake service's part store (CORS, exposed tags), the
// recovery cache in a real IndexedDB, and a native recording read through the fake desktop host.
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { FakeRecordingFiles, fixtureBytes } from "../../../testing/fake-host/index.ts";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { expect, storeDesktopSignIn, storeSignIn, test } from "./harness-fixtures.ts";

const uploadsOf = (service: FakeService, localSessionId: string) => service.state.sessions.filter((session) => session.localSessionId === localSessionId).flatMap((session) => session.uploads);

test("sends parts with an exposed tag and no bearer token, and assembles the same bytes", async ({ page, openHarness, fakeService }) => {
  await openHarness();
  await storeSignIn(page, fakeService);
  const size = 5_242_880 + 4_321;
  const result = await page.evaluate(async (bytes) => {
    const data = new Uint8Array(bytes).map((_, index) => (index * 13) & 0xff);
    const blob = new Blob([data], { type: "audio/webm" });
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", data));
    const answer = await window.__vtUpload.upload.uploadAudioRecording({ localSessionId: "chromium-1", title: "In Chromium", audioBlob: blob, durationMs: 1_000 });
    return { ...answer, sha256: [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join("") };
  }, size);
  const stats = fakeService.parts.stats(result.uploadId);
  expect(stats.puts.map((put) => [put.size, put.status, put.headers.authorization, put.headers.cookie])).toEqual([
    [5_242_880, 200, undefined, undefined],
    [4_321, 200, undefined, undefined],
  ]);
  expect([stats.completions, stats.sha256]).toEqual([1, result.sha256]);
});

for (const etag of ["none", "unexposed"] as const) {
  test(`a part answered with ${etag === "none" ? "no ETag" : "an ETag CORS does not expose"} fails terminally without a retry or a completion`, async ({ page, openHarness, fakeService }) => {
    await openHarness();
    await storeSignIn(page, fakeService);
    fakeService.parts.addFault({ etag });
    const failure = await page.evaluate(async () => {
      const { upload } = window.__vtUpload;
      try {
        await upload.uploadAudioRecording({ localSessionId: "chromium-2", title: "No tag", audioBlob: new Blob(["abc"], { type: "audio/webm" }), durationMs: 1 });
        return null;
      } catch (error) {
        return { message: (error as Error).message, kind: upload.classifyUploadError(error) };
      }
    });
    expect(failure).toEqual({ message: "Part upload response had no ETag header (is it CORS-exposed?)", kind: "terminal" });
    const [created] = uploadsOf(fakeService, "chromium-2");
    expect(fakeService.parts.stats(created!.id)).toMatchObject({ completions: 0, sha256: null });
    expect(fakeService.parts.stats(created!.id).puts).toHaveLength(1);
  });
}

test("the recovery cache keeps chunks under padded keys and answers them in order", async ({ page, openHarness }) => {
  await openHarness();
  const seen = await page.evaluate(async () => {
    const { cache } = window.__vtUpload;
    for (const index of [42, 7, 100_000, 0]) await cache.putRecoveryChunk("rec", index, new Blob([`<${index}>`]));
    const texts = await Promise.all((await cache.getRecoveryChunks("rec")).map((chunk: Blob) => chunk.text()));
    const keys = await new Promise((resolve) => {
      const open = indexedDB.open("vt-upload-recovery");
      open.onsuccess = () => {
        const request = open.result.transaction("chunks").objectStore("chunks").getAllKeys();
        request.onsuccess = () => {
          open.result.close();
          resolve(request.result);
        };
      };
    });
    const joined = await (await cache.getRecoveryBlob("rec")).text();
    await cache.deleteRecovery("rec");
    return { texts, keys, joined, left: await cache.hasRecoveryData("rec") };
  });
  expect(seen).toEqual({
    texts: ["<0>", "<7>", "<42>", "<100000>"],
    keys: ["rec:000000", "rec:000007", "rec:000042", "rec:100000"],
    joined: "<0><7><42><100000>",
    left: false,
  });
});

test.describe("a native recording", () => {
  test.use({ desktopHost: true });
  let directory: string;
  test.beforeEach(() => {
    directory = mkdtempSync(join(tmpdir(), "vt-e2e-recordings-"));
  });
  test.afterEach(() => rmSync(directory, { recursive: true, force: true }));

  test("read through the fake host in capped chunks reaches the service unchanged; a short chunk fails the pass", async ({ page, openHarness, fakeService, host }) => {
    const files = new FakeRecordingFiles(join(directory, "recordings"));
    for (const [cmd, handler] of files.handlers()) host!.handle(cmd, handler);
    const size = 5_242_880 + 777;
    files.addFile("screen-recording-1", size);
    await openHarness();
    await storeDesktopSignIn(page, fakeService, host!);

    const send = () =>
      page.evaluate(async (fileSize) => {
        const { upload, recordingFiles } = window.__vtUpload;
        const sessionId = await upload.createRecordingSession({ title: "Screen" });
        const uploadId = await upload.createRecordingUpload({ sessionId, durationMs: null });
        try {
          await upload.uploadNativeRecordingParts({ upload: { uploadId }, fileSizeBytes: fileSize, readRange: (offset: number, length: number) => recordingFiles.readRecordingChunk("screen-recording-1", offset, length) });
          return { uploadId, error: null };
        } catch (error) {
          return { uploadId, error: (error as Error).message };
        }
      }, size);

    const first = await send();
    expect(first.error).toBeNull();
    expect(fakeService.parts.stats(first.uploadId).sha256).toBe(createHash("sha256").update(fixtureBytes(size)).digest("hex"));
    expect(host!.callsOf("read_recording_chunk").map((call) => call.args)).toEqual([
      { recordingId: "screen-recording-1", offset: 0, length: 5_242_880 },
      { recordingId: "screen-recording-1", offset: 5_242_880, length: 777 },
    ]);

    files.setFault("read_recording_chunk", { shortBy: 10 });
    const second = await send();
    expect(second.error).toBe("Recording read returned 5242870 of 5242880 bytes at offset 0");
    expect(fakeService.parts.stats(second.uploadId)).toMatchObject({ puts: [], completions: 0 });
  });
});
