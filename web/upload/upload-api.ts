// The service's upload calls (through the API client, answers in `data`) and the one request that
// does not go through it: the PUT of a part to its signed URL, without the bearer token.
import { apiJson } from "../app/api/index.ts";
import { createLogger } from "../app/core/logger.ts";
import type { ApiEnvelope } from "../app/records/envelope.ts";
import { uploadStatusAnswerSchema, type UploadStatusAnswer } from "../app/records/uploads.ts";
import { idSegment } from "../app/sessions/session-paths.ts";
import type { CompletedPart } from "../app/services/recovery-index.ts";
import { PartUploadError, UploadInvariantError } from "./upload-errors.ts";

const log = createLogger("Upload");

/** Storage error bodies can be whole pages; messages and logs keep about this much of one. */
export const ERROR_BODY_LIMIT = 1_024;

export interface UploadRecord {
  id: string;
  sessionId: string;
  filename: string;
  mimeType: string;
  sizeBytes: number | null;
  duration: null;
  status: string;
  createdAt: string;
  updatedAt: string;
}

export interface UploadWithTarget extends UploadRecord {
  /** The service's multipart target, passed through uninterpreted. */
  multipartUpload: unknown;
}

export interface CreateUploadRequest {
  sessionId: string;
  type: string;
  /** Milliseconds, or null. */
  duration: number | null;
  mimeType: string;
  fileExtension: string;
  fileSize?: number;
  title?: string;
}

type ServerUpload = Record<string, unknown>;

const text = (value: unknown) => (typeof value === "string" ? value : "");

function toUploadRecord(upload: ServerUpload | null | undefined): UploadRecord {
  const record = upload ?? {};
  const size = record.sizeBytes ?? record.fileSize;
  return {
    id: text(record.id),
    sessionId: text(record.sessionId),
    filename: text(record.filename),
    mimeType: text(record.mimeType),
    sizeBytes: typeof size === "number" ? size : typeof size === "string" && size !== "" && Number.isFinite(Number(size)) ? Number(size) : null,
    duration: null,
    status: text(record.status),
    createdAt: text(record.createdAt),
    updatedAt: text(record.updatedAt),
  };
}

const withTarget = (upload: ServerUpload | null | undefined): UploadWithTarget => ({ ...toUploadRecord(upload), multipartUpload: upload?.multipartUpload ?? null });
const uploadPath = (uploadId: string, suffix = "") => `/self/uploads/${idSegment(uploadId)}${suffix}`;

export async function createUpload(request: CreateUploadRequest): Promise<UploadWithTarget> {
  const body: Record<string, unknown> = {
    sessionId: request.sessionId,
    type: request.type,
    duration: request.duration,
    mimeType: request.mimeType,
    fileExtension: request.fileExtension,
    multipart: true,
  };
  if (request.fileSize !== undefined) body.fileSize = request.fileSize;
  if (request.title !== undefined) body.title = request.title;
  const answer = await apiJson<ApiEnvelope<ServerUpload>>("/self/uploads", { method: "POST", body });
  return withTarget(answer?.data);
}

export async function completeMultipartUpload(uploadId: string, parts: readonly CompletedPart[], compressed = false): Promise<UploadRecord> {
  const sorted = [...parts].sort((a, b) => a.partNumber - b.partNumber).map(({ partNumber, eTag }) => ({ partNumber, eTag }));
  const answer = await apiJson<ApiEnvelope<ServerUpload>>(uploadPath(uploadId, "/complete-multipart-upload"), { method: "POST", body: { parts: sorted, compressed } });
  return toUploadRecord(answer?.data);
}

/** Fresh part credentials for the same upload. */
export async function refreshMultipartUpload(uploadId: string, fileExtension: string): Promise<UploadWithTarget> {
  const answer = await apiJson<ApiEnvelope<ServerUpload>>(uploadPath(uploadId, "/refresh-multipart-credentials"), { method: "POST", body: { fileExtension } });
  return withTarget(answer?.data);
}

/** The signed URL for one part. */
export async function createPartUploadUrl(uploadId: string, partNumber: number): Promise<string> {
  const answer = await apiJson<ApiEnvelope<unknown>>(uploadPath(uploadId, "/create-multipart-upload-url"), { method: "POST", body: { partNumber } });
  if (typeof answer?.data !== "string" || answer.data === "") throw new Error(`The service answered no URL for part ${partNumber}`);
  return answer.data;
}

export async function getUploadStatus(uploadId: string): Promise<UploadStatusAnswer> {
  const answer = await apiJson<ApiEnvelope<unknown>>(uploadPath(uploadId));
  const parsed = uploadStatusAnswerSchema.safeParse(answer?.data);
  if (parsed.success) return parsed.data;
  log.warn(`Upload status response did not parse for ${uploadId}`);
  return { status: "unparseable", abstract: null, ostraneProjectStatus: null };
}

export async function deleteUpload(uploadId: string): Promise<void> {
  await apiJson(uploadPath(uploadId), { method: "DELETE" });
}

/** A time-limited download address of the upload's file. */
export async function getUploadDownloadUrl(uploadId: string): Promise<unknown> {
  const answer = await apiJson<ApiEnvelope<unknown>>(uploadPath(uploadId, "/get-presigned-url"));
  return answer?.data;
}

export { getUploadDownloadUrl as fetchUploadFileUrl };

export const capErrorBody = (body: string): string => (body.length > ERROR_BODY_LIMIT ? `${body.slice(0, ERROR_BODY_LIMIT)}…` : body);

/** PUTs one part and answers its entity tag without quotes. The URL is a secret: never logged. */
export async function putPart(url: string, blob: Blob | ArrayBuffer): Promise<string> {
  const response = await fetch(url, { method: "PUT", body: blob, credentials: "omit" });
  if (!response.ok) {
    const body = capErrorBody(await response.text().catch(() => ""));
    log.error(`Part upload failed: ${response.status}`);
    throw new PartUploadError(response.status, body);
  }
  const tag = (response.headers.get("ETag") ?? response.headers.get("etag") ?? "").replaceAll('"', "");
  if (tag === "") throw new UploadInvariantError("Part upload response had no ETag header (is it CORS-exposed?)");
  log.debug(`Part uploaded, ETag: ${tag}`);
  return tag;
}
