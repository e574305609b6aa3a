// @vitest-environment node
// The upload engine against the fake service and its part store, over real HTTP.
import { createHash, randomBytes } from "node:crypto";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startFakeService, type FakeService } from "../../testing/fake-service/index.ts";
import { uploadsData } from "../../testing/fake-service/features/uploads.ts";
import { ApiError, apiJson, setApiBaseUrl } from "../app/api/index.ts";
import { setTokenSource } from "../app/api/token-source.ts";
import {
  classifyUploadError,
  completeMultipartUpload,
  createPartUploadUrl,
  createUpload,
  findOrCreateSession,
  getUploadStatus,
  PartUploadError,
  putPart,
  refreshMultipartUpload,
  uploadAudioRecording,
} from "./index.ts";

const MiB = 1_048_576;
let service: FakeService;

const sha256 = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");
const patterned = (size: number): Uint8Array<ArrayBuffer> => new Uint8Array(randomBytes(size));

// Megabytes over real HTTP: generous on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

beforeAll(async () => {
  service = await startFakeService();
  setApiBaseUrl(service.apiBaseUrl);
});
afterAll(() => service.stop());

beforeEach(() => {
  service.reset();
  const user = service.state.findAccountByEmail("student@vantrel.test")!.user;
  const tokens = service.state.issueTokens(user.id);
  setTokenSource({ loadTokens: async () => tokens, saveTokens: async () => {}, tokensRemembered: () => false, getAuthGeneration: () => 0, clearStoredSignIn: async () => {} });
});

async function newUpload(localSessionId = crypto.randomUUID()): Promise<{ sessionId: string; uploadId: string }> {
  const session = await findOrCreateSession({ title: "Parts", localSessionId });
  const upload = await createUpload({ sessionId: session.remoteId!, type: "vt-desktop-recording", duration: null, mimeType: "audio/webm", fileExtension: "webm" });
  return { sessionId: session.remoteId!, uploadId: upload.id };
}

describe("uploading to the fake service", () => {
  it("sends a 12 MiB recording in three parts without the bearer token and assembles the same bytes", async () => {
    const bytes = patterned(12 * MiB);
    const { sessionId, uploadId } = await uploadAudioRecording({ localSessionId: "local-12", title: "Twelve", audioBlob: new Blob([bytes], { type: "audio/webm" }), durationMs: 60_000 });
    const stats = service.parts.stats(uploadId);
    expect(stats.puts.map((put) => [put.size, put.status])).toEqual([
      [5_242_880, 200],
      [5_242_880, 200],
      [2_097_152, 200],
    ]);
    expect(stats.puts.map((put) => put.headers.authorization)).toEqual([undefined, undefined, undefined]);
    expect([stats.completions, stats.sha256]).toEqual([1, sha256(bytes)]);
    expect(await getUploadStatus(uploadId)).toEqual({ status: "upload-complete", abstract: null, ostraneProjectStatus: null });
    const session = service.state.sessions.find((item) => item.id === sessionId)!;
    expect(session.uploads.map((upload) => [upload.id, upload.sizeBytes])).toEqual([[uploadId, 12 * MiB]]);
  });

  it.each([
    ["an empty list", () => []],
    ["parts out of order", (tags: string[]) => [{ partNumber: 2, eTag: tags[1] }, { partNumber: 1, eTag: tags[0] }]],
    ["a part never stored", (tags: string[]) => [{ partNumber: 1, eTag: tags[0] }, { partNumber: 4, eTag: tags[1] }]],
    ["a wrong tag", (tags: string[]) => [{ partNumber: 1, eTag: "0123" }, { partNumber: 2, eTag: tags[1] }]],
    ["a part under 5 MiB before the last", (tags: string[]) => [{ partNumber: 2, eTag: tags[1] }, { partNumber: 3, eTag: tags[2] }]],
  ])("refuses to complete %s and assembles nothing", async (_name, list) => {
    const { uploadId } = await newUpload();
    const tags: string[] = [];
    for (const [index, part] of [new Blob([patterned(5_242_880)]), new Blob(["tail"]), new Blob(["x"])].entries()) tags.push(await putPart(await createPartUploadUrl(uploadId, index + 1), part));
    // Sent as given: the engine itself always sorts its list.
    const error = await apiJson(`/self/uploads/${uploadId}/complete-multipart-upload`, { method: "POST", body: { parts: list(tags), compressed: false } }).catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(ApiError);
    expect((error as ApiError).status).toBe(400);
    expect(service.parts.stats(uploadId).assembled).toBeNull();
    expect((await getUploadStatus(uploadId)).status).toBe("pending-upload");
  });

  it.each([
    ["superseded by fresh credentials", async (uploadId: string) => void (await refreshMultipartUpload(uploadId, "webm")), 403],
    ["expired", async () => service.parts.expireAllUrls(), 403],
    ["of a completed upload", async (uploadId: string) => void (await completeMultipartUpload(uploadId, [{ partNumber: 1, eTag: await putPart(await createPartUploadUrl(uploadId, 1), new Blob(["a"])) }])), 404],
  ])("refuses a part URL %s as a terminal part failure", async (_name, change, status) => {
    const { uploadId } = await newUpload();
    const url = await createPartUploadUrl(uploadId, 1);
    await change(uploadId);
    const error = await putPart(url, new Blob(["late"])).catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(PartUploadError);
    expect([(error as PartUploadError).status, classifyUploadError(error)]).toEqual([status, "terminal"]);
  });

  it("refuses a second session under one local id, finds it by that id, and lets a test allow repeats", async () => {
    const first = await findOrCreateSession({ title: "Once", localSessionId: "local-repeat" });
    const again = await findOrCreateSession({ title: "Once", localSessionId: "local-repeat" });
    expect(again.remoteId).toBe(first.remoteId);
    expect(service.requests().filter((request) => request.path === "/self/sessions").map((request) => request.status)).toEqual([201, 409]);
    uploadsData(service.state).refuseRepeatedLocalSessionId = false;
    expect((await findOrCreateSession({ title: "Twice", localSessionId: "local-repeat" })).remoteId).not.toBe(first.remoteId);
  });
});

describe("the part store's fault switches", () => {
  it("holds a part until released, and reports when it arrived", async () => {
    const { uploadId } = await newUpload();
    service.parts.addFault({ partNumber: 1, hold: true, times: 1 });
    let answered = false;
    const put = putPart(await createPartUploadUrl(uploadId, 1), new Blob(["held"])).then((tag) => ((answered = true), tag));
    await service.parts.arrived(1);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(answered).toBe(false);
    service.parts.release(1);
    expect(await put).toMatch(/^[0-9a-f]{32}$/);
  });

  it.each([
    ["before", 0],
    ["after", 1],
  ] as const)("drops the connection %s storing the part", async (drop, stored) => {
    const { uploadId } = await newUpload();
    service.parts.addFault({ drop, times: 1 });
    const error = await putPart(await createPartUploadUrl(uploadId, 1), new Blob(["gone"])).catch((caught: unknown) => caught);
    expect(classifyUploadError(error)).toBe("network");
    const completion = await completeMultipartUpload(uploadId, [{ partNumber: 1, eTag: createHash("md5").update("gone").digest("hex") }]).then(
      () => 1,
      () => 0,
    );
    expect(completion).toBe(stored);
  });

  it("answers a status N times, then stores the part", async () => {
    const { uploadId } = await newUpload();
    service.parts.addFault({ status: 500, times: 2 });
    const url = () => createPartUploadUrl(uploadId, 1);
    const statuses = [];
    for (let attempt = 0; attempt < 3; attempt += 1) statuses.push(await putPart(await url(), new Blob(["ok"])).then(() => 200, (error: PartUploadError) => error.status));
    expect(statuses).toEqual([500, 500, 200]);
  });

  it("assembles two parts swapped when told to, so the checksum no longer matches", async () => {
    service.parts.swapOnAssemble(1, 2);
    const bytes = patterned(5_242_880 + 10);
    const { uploadId } = await uploadAudioRecording({ localSessionId: "swap", title: "Swap", audioBlob: new Blob([bytes]), durationMs: null });
    expect(service.parts.stats(uploadId).sha256).not.toBe(sha256(bytes));
  });

  it("commits a completion and then drops its answer", async () => {
    const { uploadId } = await newUpload();
    const eTag = await putPart(await createPartUploadUrl(uploadId, 1), new Blob(["done"]));
    service.addFault({ pathPattern: "/complete-multipart-upload$", commitThenDrop: true, times: 1 });
    const error = await completeMultipartUpload(uploadId, [{ partNumber: 1, eTag }]).catch((caught: unknown) => caught);
    expect(classifyUploadError(error)).toBe("network");
    expect((await getUploadStatus(uploadId)).status).toBe("upload-complete");
  });
});
