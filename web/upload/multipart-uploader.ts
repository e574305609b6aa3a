// Sending one upload in parts: the part size for a total, each part read with an exact length,
// PUT with retries on a fresh URL per attempt, its tag recorded at once so a later pass resumes,
// and the completion with every part in order. Parts go strictly one after another; while the
// current one is sent, the next is read from its source and its first URL is asked for, so the
// send is the only step a part waits on.
import { createLogger } from "../app/core/logger.ts";
import type { CompletedPart } from "../app/services/recovery-index.ts";
import { completeMultipartUpload, createPartUploadUrl, putPart } from "./upload-api.ts";
import { UploadAbortedError, UploadInvariantError } from "./upload-errors.ts";

const log = createLogger("Upload");

export const MIN_PART_SIZE = 5_242_880;
export const PART_COUNT_DIVISOR = 9_500;
export const MAX_PART_SIZE = 15_728_640;
export const MAX_UPLOAD_BYTES = MAX_PART_SIZE * PART_COUNT_DIVISOR;
export const DEFAULT_RETRY: RetryPolicy = { attempts: 3, baseDelayMs: 2_000 };

export interface RetryPolicy {
  attempts: number;
  baseDelayMs: number;
}

export function partSizeFor(totalBytes: number): number {
  const size = Math.max(MIN_PART_SIZE, Math.ceil(totalBytes / PART_COUNT_DIVISOR));
  if (size > MAX_PART_SIZE) throw new UploadInvariantError(`Recording is too large to upload (${totalBytes} bytes; the limit is ~${MAX_UPLOAD_BYTES})`);
  return size;
}

export const partCountFor = (totalBytes: number, partSize: number): number => Math.max(1, Math.ceil(totalBytes / partSize));

export type ReadRange = (offset: number, length: number) => Promise<Blob | ArrayBuffer | ArrayBufferView>;

export interface UploadPartsRequest {
  uploadId: string;
  totalSizeBytes: number;
  readRange: ReadRange;
  onProgress?: (completedCount: number, totalParts: number) => void;
  retry?: RetryPolicy;
  completedParts?: readonly CompletedPart[];
  onPartComplete?: (part: CompletedPart) => void;
  signal?: AbortSignal;
}

interface PartRead {
  body: Promise<Blob>;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
/** A URL asked for ahead that waited longer than this (a slow send, its retries) is not used: it may have expired. */
export const EARLY_URL_MAX_AGE_MS = 30_000;
/** A rejection nobody may wait for (the pass ended first) must not surface as unhandled. */
const quiet = <T>(promise: Promise<T>): Promise<T> => {
  promise.catch(() => {});
  return promise;
};

// Bytes become a Blob as soon as they are read: a web view hands a Blob body to its network
// process by reference, while an ArrayBuffer body is copied there when the PUT starts. Their
// length is checked before: WebKit answers a new Blob's size by a round trip to its network
// process that holds the page's thread until that process has taken the bytes (~50 ms for 5 MiB).
const asBody = (data: Blob | ArrayBuffer | ArrayBufferView, length: number, offset: number): Blob => {
  const got = data instanceof Blob ? data.size : data.byteLength;
  if (got !== length) throw new UploadInvariantError(`Recording read returned ${got} of ${length} bytes at offset ${offset}`);
  return data instanceof Blob ? data : new Blob([data as ArrayBuffer | ArrayBufferView<ArrayBuffer>]);
};

/** `firstUrl`, asked for ahead, serves the first attempt only; every retry asks for its own. */
async function putWithRetry(uploadId: string, partNumber: number, body: Blob, retry: RetryPolicy, firstUrl?: Promise<string>): Promise<string> {
  const attempts = Number.isInteger(retry.attempts) && retry.attempts >= 1 ? retry.attempts : 1;
  let failure: unknown;
  for (let attempt = 1; attempt <= attempts; attempt += 1) {
    try {
      const url = attempt === 1 && firstUrl ? firstUrl : createPartUploadUrl(uploadId, partNumber);
      return await putPart(await url, body);
    } catch (error) {
      if (error instanceof UploadInvariantError) throw error;
      failure = error;
      if (attempt < attempts) {
        log.warn(`Part ${partNumber} attempt ${attempt} of ${attempts} failed; retrying`);
        await sleep(retry.baseDelayMs * attempt);
      }
    }
  }
  throw failure;
}

/** Sends the parts that are not stored yet and completes the upload. */
export async function uploadParts(request: UploadPartsRequest): Promise<void> {
  const { uploadId, totalSizeBytes, signal } = request;
  if (typeof totalSizeBytes !== "number" || !Number.isFinite(totalSizeBytes) || totalSizeBytes < 0) {
    throw new UploadInvariantError(`Invalid upload size: ${String(totalSizeBytes)}`);
  }
  const partSize = partSizeFor(totalSizeBytes);
  const totalParts = partCountFor(totalSizeBytes, partSize);
  const done = new Map<number, CompletedPart>();
  for (const part of request.completedParts ?? []) done.set(part.partNumber, part);
  request.onProgress?.(done.size, totalParts);

  const read = (partNumber: number): PartRead => {
    const offset = (partNumber - 1) * partSize;
    const length = Math.min(offset + partSize, totalSizeBytes) - offset;
    const body = quiet(new Promise<Blob | ArrayBuffer | ArrayBufferView>((resolve) => resolve(request.readRange(offset, length))).then((data) => asBody(data, length, offset)));
    return { body };
  };
  const missing = Array.from({ length: totalParts }, (_, index) => index + 1).filter((partNumber) => !done.has(partNumber));
  let ahead: (PartRead & { url: Promise<string>; askedAt: number }) | null = null;
  for (const [index, partNumber] of missing.entries()) {
    if (signal?.aborted) throw new UploadAbortedError();
    const { body: reading } = ahead ?? read(partNumber);
    const url = ahead && Date.now() - ahead.askedAt <= EARLY_URL_MAX_AGE_MS ? ahead.url : undefined;
    ahead = null;
    const body = await reading;
    // The next part is read, and its URL asked for, while this one is sent; it is sent only
    // after this one is stored, and neither is used once the pass fails or is aborted.
    const following = missing[index + 1];
    const sending = putWithRetry(uploadId, partNumber, body, request.retry ?? DEFAULT_RETRY, url);
    if (following !== undefined && !signal?.aborted) ahead = { ...read(following), url: quiet(createPartUploadUrl(uploadId, following)), askedAt: Date.now() };
    const eTag = await sending;
    const part = { partNumber, eTag };
    done.set(partNumber, part);
    request.onPartComplete?.(part);
    request.onProgress?.(done.size, totalParts);
  }
  if (signal?.aborted) throw new UploadAbortedError();
  await completeMultipartUpload(uploadId, [...done.values()].sort((a, b) => a.partNumber - b.partNumber));
}
