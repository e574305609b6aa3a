// The upload errors and their failure kinds: "network" is retried later, "auth" waits for a
// sign-in, "terminal" needs the user.
import { ApiError } from "../app/api/index.ts";
import type { UploadErrorKind } from "../app/services/recovery-index.ts";

/** A broken rule of the upload itself (a size, a read, a missing tag): never retried. */
export class UploadInvariantError extends Error {
  override readonly name = "UploadInvariantError";
}

export class PartUploadError extends Error {
  override readonly name = "PartUploadError";
  readonly status: number;
  constructor(status: number, body: string) {
    super(`Part upload failed with status ${status}: ${body}`);
    this.status = status;
  }
}

export class UploadAbortedError extends Error {
  override readonly name = "UploadAbortedError";
  constructor() {
    super("Upload aborted");
  }
}

export class UploadTargetAbsenceSuspectedError extends Error {
  override readonly name = "UploadTargetAbsenceSuspectedError";
  constructor(uploadId: string) {
    super(`Upload target ${uploadId} answered 404 once`);
  }
}

export class UploadCompletionAbandonedError extends Error {
  override readonly name = "UploadCompletionAbandonedError";
  constructor(uploadId: string) {
    super(`Upload target ${uploadId} refused its completion past the abandon threshold`);
  }
}

const retryableStatus = (status: number) => status === 408 || status === 429 || status >= 500;

export function classifyUploadError(error: unknown): UploadErrorKind {
  if (error instanceof UploadInvariantError || error instanceof UploadCompletionAbandonedError) return "terminal";
  if (error instanceof ApiError) {
    if (error.status === 401) return "auth";
    return retryableStatus(error.status) ? "network" : "terminal";
  }
  if (error instanceof PartUploadError) return retryableStatus(error.status) ? "network" : "terminal";
  return "network";
}

export const isServerError = (error: unknown): boolean => error instanceof ApiError && error.status >= 500;
