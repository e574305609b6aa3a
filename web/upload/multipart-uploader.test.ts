import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../app/api/index.ts";
import { capturedLogs, messagesAt } from "../app/services/testing/captured-log.ts";
import {
  classifyUploadError,
  EARLY_URL_MAX_AGE_MS,
  PartUploadError,
  partCountFor,
  partSizeFor,
  UploadAbortedError,
  UploadCompletionAbandonedError,
  UploadInvariantError,
  UploadTargetAbsenceSuspectedError,
  uploadParts,
} from "./index.ts";

vi.mock("../app/core/logger.ts", () => import("../app/services/testing/captured-log.ts"));
const apiJson = vi.hoisted(() => vi.fn());
vi.mock("../app/api/index.ts", async (original) => ({ ...(await original<typeof import("../app/api/index.ts")>()), apiJson }));

const MiB = 1_048_576;
// Megabytes of blobs: generous on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

/** The service: a URL per part request, and each PUT answered from the queue (default 200 with a quoted tag). */
function service(putAnswers: (() => Response)[] = []) {
  const calls: { path: string; body: unknown }[] = [];
  apiJson.mockImplementation(async (path: string, options: { body?: unknown } = {}) => {
    calls.push({ path, body: options.body });
    const part = /create-multipart-upload-url$/.test(path) ? (options.body as { partNumber: number }).partNumber : null;
    return { status: "success", data: part === null ? { id: "u1" } : `https://storage.invalid/part/${part}?X-Signature=secret` };
  });
  const puts: { url: string; size: number; init: RequestInit }[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      puts.push({ url, size: (init.body as Blob).size, init });
      return putAnswers.shift()?.() ?? new Response(null, { status: 200, headers: { ETag: `"tag-${/part\/(\d+)/.exec(url)![1]}"` } });
    }),
  );
  const completions = () => calls.filter((call) => call.path.endsWith("/complete-multipart-upload")).map((call) => call.body);
  const urlRequests = () => calls.filter((call) => call.path.endsWith("/create-multipart-upload-url")).map((call) => (call.body as { partNumber: number }).partNumber);
  return { calls, puts, completions, urlRequests };
}

const sleepFor = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const blobReader = (blob: Blob) => async (offset: number, length: number) => blob.slice(offset, offset + length);

beforeEach(() => {
  capturedLogs.length = 0;
});
afterEach(() => {
  vi.useRealTimers();
  apiJson.mockReset();
});

describe("part sizes", () => {
  it.each([
    [0, 5_242_880, 1],
    [5_242_880, 5_242_880, 1],
    [5_242_881, 5_242_880, 2],
    [49_807_360_000, 5_242_880, 9_500],
    [49_807_360_001, 5_242_881, 9_500],
    [149_422_080_000, 15_728_640, 9_500],
  ])("%i bytes: parts of %i, %i of them", (total, size, count) => {
    expect(partSizeFor(total)).toBe(size);
    expect(partCountFor(total, size)).toBe(count);
  });

  it("refuses one byte more than the limit", () => {
    expect(() => partSizeFor(149_422_080_001)).toThrow(new UploadInvariantError("Recording is too large to upload (149422080001 bytes; the limit is ~149422080000)"));
  });
});

describe("uploadParts", () => {
  it("sends each part with its exact length, without credentials, and completes them in order", async () => {
    const api = service();
    const blob = new Blob([new Uint8Array(12 * MiB)]);
    const progress: [number, number][] = [];
    await uploadParts({ uploadId: "u1", totalSizeBytes: blob.size, readRange: blobReader(blob), onProgress: (done, total) => progress.push([done, total]) });
    expect(api.puts.map((put) => [put.size, put.init.method, put.init.credentials])).toEqual([
      [5_242_880, "PUT", "omit"],
      [5_242_880, "PUT", "omit"],
      [2_097_152, "PUT", "omit"],
    ]);
    expect(progress).toEqual([[0, 3], [1, 3], [2, 3], [3, 3]]);
    expect(api.completions()).toEqual([{ parts: [1, 2, 3].map((n) => ({ partNumber: n, eTag: `tag-${n}` })), compressed: false }]);
  });

  it("sends one empty part for an empty upload", async () => {
    const api = service();
    await uploadParts({ uploadId: "u1", totalSizeBytes: 0, readRange: blobReader(new Blob([])) });
    expect(api.puts.map((put) => put.size)).toEqual([0]);
    expect(api.completions()).toEqual([{ parts: [{ partNumber: 1, eTag: "tag-1" }], compressed: false }]);
  });

  it("resumes after stored parts: reads and sends only the rest, completes all in order", async () => {
    const api = service();
    const blob = new Blob([new Uint8Array(4 * 5_242_880)]);
    const reads: number[] = [];
    const stored: number[] = [];
    await uploadParts({
      uploadId: "u1",
      totalSizeBytes: blob.size,
      readRange: async (offset, length) => {
        reads.push(offset);
        return blob.slice(offset, offset + length);
      },
      completedParts: [{ partNumber: 2, eTag: "two" }, { partNumber: 1, eTag: "one" }],
      onPartComplete: (part) => stored.push(part.partNumber),
    });
    expect([reads, stored, api.urlRequests()]).toEqual([[2 * 5_242_880, 3 * 5_242_880], [3, 4], [3, 4]]);
    expect(api.completions()).toEqual([{ parts: [{ partNumber: 1, eTag: "one" }, { partNumber: 2, eTag: "two" }, { partNumber: 3, eTag: "tag-3" }, { partNumber: 4, eTag: "tag-4" }], compressed: false }]);
  });

  it("retries a failed PUT on a fresh URL after 2,000 and 4,000 ms", async () => {
    vi.useFakeTimers();
    const failing = () => new Response("<Error>SlowDown</Error>", { status: 500 });
    const api = service([failing, failing]);
    const blob = new Blob(["abc"]);
    let finished = false;
    const upload = uploadParts({ uploadId: "u1", totalSizeBytes: 3, readRange: blobReader(blob) }).then(() => (finished = true));
    await vi.advanceTimersByTimeAsync(1_999);
    expect(api.urlRequests()).toEqual([1]);
    await vi.advanceTimersByTimeAsync(1);
    expect(api.urlRequests()).toEqual([1, 1]);
    await vi.advanceTimersByTimeAsync(3_999);
    expect(api.urlRequests()).toEqual([1, 1]);
    await vi.advanceTimersByTimeAsync(1);
    await upload;
    expect([finished, api.urlRequests(), api.completions().length]).toEqual([true, [1, 1, 1], 1]);
    expect(messagesAt("error")).toEqual(["Part upload failed: 500", "Part upload failed: 500"]);
  });

  it("gives up after the last attempt with the storage's status and a capped body, never logging the URL", async () => {
    vi.useFakeTimers();
    const huge = "x".repeat(50_000);
    const api = service([() => new Response(huge, { status: 503 }), () => new Response(huge, { status: 503 })]);
    const upload = uploadParts({ uploadId: "u1", totalSizeBytes: 3, readRange: blobReader(new Blob(["abc"])), retry: { attempts: 2, baseDelayMs: 10 } });
    const failure = upload.catch((error: unknown) => error);
    await vi.runAllTimersAsync();
    const error = (await failure) as PartUploadError;
    expect(error).toBeInstanceOf(PartUploadError);
    expect([error.status, error.message.length < 1_100, error.message.startsWith("Part upload failed with status 503: xxx")]).toEqual([503, true, true]);
    expect(api.completions()).toEqual([]);
    expect(JSON.stringify(capturedLogs)).not.toMatch(/X-Signature|storage\.invalid|secret/);
  });

  it.each([
    ["no ETag header", () => new Response(null, { status: 200 })],
    ["an empty ETag", () => new Response(null, { status: 200, headers: { ETag: '""' } })],
  ])("stops at once, without retry or completion, on %s", async (_name, answer) => {
    const api = service([answer]);
    await expect(uploadParts({ uploadId: "u1", totalSizeBytes: 3, readRange: blobReader(new Blob(["abc"])) })).rejects.toThrow(
      new UploadInvariantError("Part upload response had no ETag header (is it CORS-exposed?)"),
    );
    expect([api.urlRequests(), api.completions()]).toEqual([[1], []]);
  });

  it.each([
    ["short", 2, (size: number) => new Uint8Array(size)],
    ["long", 4, (size: number) => new Uint8Array(size)],
    ["short Blob", 2, (size: number) => new Blob([new Uint8Array(size)])],
  ])("fails the pass on a %s read and sends nothing for that part", async (_name, got, answer) => {
    const api = service();
    const read = async () => answer(got);
    await expect(uploadParts({ uploadId: "u1", totalSizeBytes: 3, readRange: read })).rejects.toThrow(`Recording read returned ${got} of 3 bytes at offset 0`);
    expect(api.puts).toEqual([]);
  });

  it.each([Number.NaN, -1, Number.POSITIVE_INFINITY])("refuses the size %s", async (size) => {
    await expect(uploadParts({ uploadId: "u1", totalSizeBytes: size, readRange: blobReader(new Blob([])) })).rejects.toThrow(`Invalid upload size: ${size}`);
  });

  it("reads the next part while the current one is sent, yet sends one part at a time in order and none after an abort", async () => {
    const api = service();
    const blob = new Blob([new Uint8Array(3 * 5_242_880)]);
    const events: string[] = [];
    const held: (() => void)[] = [];
    const answerUrl = apiJson.getMockImplementation()!;
    apiJson.mockImplementation(async (path: string, options: { body?: { partNumber?: number } } = {}) => {
      if (options.body?.partNumber !== undefined) events.push(`url ${options.body.partNumber}`);
      return answerUrl(path, options);
    });
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        const part = /part\/(\d+)/.exec(url)![1];
        events.push(`put ${part}`);
        await new Promise<void>((release) => held.push(release));
        events.push(`stored ${part}`);
        return new Response(null, { status: 200, headers: { ETag: `"tag-${part}"` } });
      }),
    );
    const controller = new AbortController();
    const upload = uploadParts({
      uploadId: "u1",
      totalSizeBytes: blob.size,
      signal: controller.signal,
      readRange: async (offset, length) => {
        events.push(`read ${offset / 5_242_880 + 1}`);
        return blob.slice(offset, offset + length);
      },
    });
    const failure = upload.catch((error: unknown) => error);
    await vi.waitFor(() => expect(held).toHaveLength(1));
    held.shift()!();
    await vi.waitFor(() => expect(held).toHaveLength(1));
    controller.abort();
    held.shift()!();
    expect(await failure).toBeInstanceOf(UploadAbortedError);
    // Each part is read, and its URL asked for, during the send before it; part 3, made ready
    // during part 2's, is never sent.
    expect(events).toEqual(["read 1", "url 1", "read 2", "url 2", "put 1", "stored 1", "read 3", "url 3", "put 2", "stored 2"]);
    expect(api.completions()).toEqual([]);
  });

  it.each([
    ["an ArrayBuffer", (bytes: Uint8Array) => bytes.slice().buffer],
    ["a view into a larger buffer", (bytes: Uint8Array) => new Uint8Array([9, ...bytes, 9]).subarray(1, bytes.length + 1)],
    ["a Blob", (bytes: Uint8Array) => new Blob([bytes.slice()])],
  ])("sends exactly the bytes a read answers as %s", async (_name, answer) => {
    const api = service();
    const source = Uint8Array.from({ length: 5_242_880 + 3 }, (_, index) => index % 251);
    await uploadParts({ uploadId: "u1", totalSizeBytes: source.length, readRange: async (offset, length) => answer(source.subarray(offset, offset + length)) });
    const sent = await Promise.all(api.puts.map(async (put) => new Uint8Array(await new Response(put.init.body as BodyInit).arrayBuffer())));
    expect(sent.map((bytes) => bytes.length)).toEqual([5_242_880, 3]);
    expect(Buffer.concat(sent).equals(Buffer.from(source))).toBe(true);
  });

  it.each([
    ["its PUT", false],
    ["its URL request", true],
  ])("asks for the next part's URL while the current one is sent, and retries that part on a fresh URL when %s fails", async (_name, urlFails) => {
    vi.useFakeTimers();
    const api = service(urlFails ? [] : [() => new Response(null, { status: 200, headers: { ETag: '"tag-1"' } }), () => new Response("<Error>SlowDown</Error>", { status: 500 })]);
    if (urlFails) {
      const answer = apiJson.getMockImplementation()!;
      apiJson.mockImplementation(async (path: string, options: { body?: { partNumber?: number } } = {}) => {
        const result = await answer(path, options);
        if (options.body?.partNumber === 2 && api.urlRequests().length === 2) throw new TypeError("Failed to fetch");
        return result;
      });
    }
    const blob = new Blob([new Uint8Array(2 * 5_242_880)]);
    const upload = uploadParts({ uploadId: "u1", totalSizeBytes: blob.size, readRange: blobReader(blob), retry: { attempts: 2, baseDelayMs: 10 } });
    await vi.runAllTimersAsync();
    await upload;
    // The URL asked for ahead serves part 2's first attempt only; the retry asks for its own.
    expect([api.urlRequests(), api.puts.map((put) => /part\/(\d+)/.exec(put.url)![1])]).toEqual([[1, 2, 2], urlFails ? ["1", "2"] : ["1", "2", "2"]]);
    expect(api.completions()).toHaveLength(1);
  });

  it("asks afresh for a URL asked for ahead once the send before it took longer than its age limit", async () => {
    vi.useFakeTimers();
    const api = service([() => new Response(null, { status: 200, headers: { ETag: '"tag-1"' } })]);
    const answer = (fetch as unknown as { getMockImplementation(): (url: string, init: RequestInit) => Promise<Response> }).getMockImplementation()!;
    vi.mocked(fetch).mockImplementationOnce(async (url, init) => {
      await sleepFor(EARLY_URL_MAX_AGE_MS + 1);
      return answer(url as string, init!);
    });
    const blob = new Blob([new Uint8Array(2 * 5_242_880)]);
    const upload = uploadParts({ uploadId: "u1", totalSizeBytes: blob.size, readRange: blobReader(blob), retry: { attempts: 1, baseDelayMs: 10 } });
    await vi.runAllTimersAsync();
    await upload;
    expect([api.urlRequests(), api.puts.length]).toEqual([[1, 2, 2], 2]);
  });

  it("stops between parts and before the completion once aborted", async () => {
    const api = service();
    const controller = new AbortController();
    const blob = new Blob([new Uint8Array(5_242_881)]);
    await expect(
      uploadParts({ uploadId: "u1", totalSizeBytes: blob.size, readRange: blobReader(blob), signal: controller.signal, onPartComplete: () => controller.abort() }),
    ).rejects.toBeInstanceOf(UploadAbortedError);
    expect([api.puts.length, api.completions()]).toEqual([1, []]);
  });
});

describe("classifyUploadError", () => {
  it.each([
    [new UploadInvariantError("x"), "terminal"],
    [new UploadCompletionAbandonedError("u1"), "terminal"],
    [new ApiError(401, null), "auth"],
    [new ApiError(408, null), "network"],
    [new ApiError(429, null), "network"],
    [new ApiError(503, null), "network"],
    [new ApiError(404, null), "terminal"],
    [new PartUploadError(500, ""), "network"],
    [new PartUploadError(401, ""), "terminal"],
    [new PartUploadError(403, ""), "terminal"],
    [new TypeError("Failed to fetch"), "network"],
    [new UploadTargetAbsenceSuspectedError("u1"), "network"],
    ["Cannot read recording file: EIO", "network"],
  ])("%s is %s", (error, kind) => {
    expect(classifyUploadError(error)).toBe(kind);
  });
});
