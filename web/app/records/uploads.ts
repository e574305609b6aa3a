// Upload types, list uploads and the upload status answer.
import { z } from "zod";

export const UPLOAD_TYPES = [
  "vt-mobile-recording",
  "vt-desktop-recording",
  "vt-instant-session",
  "vt-document",
  "vt-video",
  "vt-supplementary",
] as const;
export type UploadType = (typeof UPLOAD_TYPES)[number];

const MEDIA_UPLOAD_TYPES: readonly string[] = ["vt-mobile-recording", "vt-desktop-recording", "vt-video"];

export function isInstantSession(upload: { type: string }): boolean {
  return upload.type === "vt-instant-session";
}

export function isMediaUpload(upload: { type: string }): boolean {
  return MEDIA_UPLOAD_TYPES.includes(upload.type);
}

/** The first media upload in the server's order, or undefined. */
export function findMediaUpload<T extends { type: string }>(uploads: readonly T[]): T | undefined {
  return uploads.find(isMediaUpload);
}

/** An upload inside a list session (and in SessionSummary); `deletedAt` is not kept. */
export interface SessionUpload {
  id: string;
  sessionId: string;
  filename: string;
  mimeType: string;
  sizeBytes: number | null;
  duration: number | null;
  status: string;
  createdAt: string;
  updatedAt: string;
}

/** The statuses in which an upload counts as safely received by the server. */
export const receivedUploadStatuses: readonly string[] = [
  "upload-complete",
  "pending-conversion",
  "pending-conversion-compression-complete",
  "processing",
];

/** The upload status answer (validated; other fields dropped). */
export const uploadStatusAnswerSchema = z.object({
  status: z.string(),
  abstract: z
    .string()
    .nullish()
    .transform((value) => value ?? null),
  ostraneProjectStatus: z
    .string()
    .nullish()
    .transform((value) => value ?? null),
});
export type UploadStatusAnswer = z.infer<typeof uploadStatusAnswerSchema>;

/** Received: a received status, or a non-empty `abstract` or `ostraneProjectStatus`. */
export function isUploadReceived(answer: UploadStatusAnswer): boolean {
  return (
    receivedUploadStatuses.includes(answer.status) ||
    (answer.abstract !== null && answer.abstract !== "") ||
    (answer.ostraneProjectStatus !== null && answer.ostraneProjectStatus !== "")
  );
}
