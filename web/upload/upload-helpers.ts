// The one-shot uploads of the pages and the operations the background step machine is built
// from: find or create the session, create the upload of the right type, send it in parts.
import { createSession, getSession, updateSession } from "../app/sessions/sessions-api.ts";
import type { SessionSummary } from "../app/records/session-summary.ts";
import { receivedUploadStatuses, type UploadStatusAnswer } from "../app/records/uploads.ts";
import type { CompletedPart, UploadPlan } from "../app/services/recovery-index.ts";
import { createUpload } from "./upload-api.ts";
import { UploadInvariantError } from "./upload-errors.ts";
import { uploadParts, type ReadRange, type RetryPolicy } from "./multipart-uploader.ts";

export type OnProgress = (completedCount: number, totalParts: number) => void;

export function uploadTypeForMime(mimeType: string): string {
  if (mimeType.startsWith("audio/")) return "vt-desktop-recording";
  if (mimeType.startsWith("video/")) return "vt-video";
  if (mimeType === "application/pdf") return "vt-document";
  return "vt-supplementary";
}

/** The service has the whole upload. */
export function isUploadAccepted(status: UploadStatusAnswer): boolean {
  return receivedUploadStatuses.includes(status.status) || Boolean(status.abstract) || Boolean(status.ostraneProjectStatus);
}

export function isCompletionDue(plan: UploadPlan): boolean {
  return plan.phase === "completing" || (plan.completedParts.length > 0 && plan.completedParts.length >= plan.totalParts);
}

/** The text after the name's last "." in lower case; the whole name lower-cased without one. */
export function fileExtensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot === -1 ? name : name.slice(dot + 1)).toLowerCase();
}

/**
 * Extension and file name of a recorded audio blob by its type: the desktop host's recorder makes
 * audio/mp4, browsers WebM.
 */
export function audioFileOf(blob: Blob): { mimeType: string; extension: string; filename: string } {
  const mimeType = blob.type || "audio/webm";
  const extension = mimeType.toLowerCase().startsWith("audio/mp4") ? "m4a" : "webm";
  return { mimeType, extension, filename: `recording.${extension}` };
}

export interface SessionRequest {
  title: string;
  localSessionId?: string;
  renameOnReuse?: boolean;
}

/** Creates the session, or takes the one already stored under the local session id. */
export async function findOrCreateSession({ title, localSessionId, renameOnReuse }: SessionRequest): Promise<SessionSummary> {
  try {
    return await createSession({ title, localSessionId });
  } catch (creationError) {
    const found = localSessionId ? await getSession(localSessionId).catch(() => null) : null;
    if (!found) throw creationError;
    if (renameOnReuse && found.title !== title && found.remoteId) return updateSession({ remoteSessionId: found.remoteId, title });
    return found;
  }
}

const randomId = () => globalThis.crypto.randomUUID();

async function serverSessionId(request: SessionRequest): Promise<string> {
  const session = await findOrCreateSession(request);
  if (!session.remoteId) throw new UploadInvariantError("Session was not created on the server");
  return session.remoteId;
}

export function uploadBlob(uploadId: string, blob: Blob, onProgress?: OnProgress): Promise<void> {
  return uploadParts({ uploadId, totalSizeBytes: blob.size, readRange: async (offset, length) => blob.slice(offset, offset + length), onProgress });
}

async function createdUploadId(request: Parameters<typeof createUpload>[0]): Promise<string> {
  const upload = await createUpload(request);
  if (!upload.id) throw new UploadInvariantError("Upload was created without an id");
  return upload.id;
}

export interface AudioUploadRequest {
  localSessionId: string;
  title: string;
  audioBlob: Blob;
  durationMs: number | null;
  onProgress?: OnProgress;
  renameOnReuse?: boolean;
}

export async function uploadAudioRecording(request: AudioUploadRequest): Promise<{ sessionId: string; uploadId: string }> {
  const sessionId = await serverSessionId(request);
  const { mimeType, extension } = audioFileOf(request.audioBlob);
  const uploadId = await createdUploadId({ sessionId, type: "vt-desktop-recording", duration: request.durationMs, mimeType, fileExtension: extension });
  await uploadBlob(uploadId, request.audioBlob, request.onProgress);
  return { sessionId, uploadId };
}

export interface FileUploadRequest {
  file: Blob & { name?: string };
  title: string;
  filename: string;
  durationMs: number | null;
  onProgress?: OnProgress;
  localSessionId?: string;
  renameOnReuse?: boolean;
}

export async function uploadFile(request: FileUploadRequest): Promise<string> {
  const sessionId = await serverSessionId({ ...request, localSessionId: request.localSessionId ?? randomId() });
  const mimeType = request.file.type || "application/octet-stream";
  const uploadId = await createdUploadId({
    sessionId,
    type: uploadTypeForMime(mimeType),
    duration: request.durationMs,
    mimeType,
    fileExtension: fileExtensionOf(request.filename),
    fileSize: request.file.size,
    title: request.filename,
  });
  await uploadBlob(uploadId, request.file, request.onProgress);
  return uploadId;
}

export interface CaptionerUploadRequest {
  localSessionId?: string;
  title: string;
  audioBlob: Blob;
  durationMs: number | null;
  onProgress?: OnProgress;
}

/** A captioner's recording, as an instant session; answers the session's server id. */
export async function uploadCaptionerRecording(request: CaptionerUploadRequest): Promise<string> {
  const sessionId = await serverSessionId({ title: request.title, localSessionId: request.localSessionId ?? randomId() });
  const { mimeType, extension } = audioFileOf(request.audioBlob);
  const uploadId = await createdUploadId({ sessionId, type: "vt-instant-session", duration: request.durationMs, mimeType, fileExtension: extension });
  await uploadBlob(uploadId, request.audioBlob, request.onProgress);
  return sessionId;
}

/** The retry of a pending captioner recording: the same instant-session upload. */
export const uploadRecordedSession = (request: CaptionerUploadRequest & { localSessionId: string }): Promise<string> => uploadCaptionerRecording(request);

export async function uploadSupplementaryFile({ sessionId, file, onProgress }: { sessionId: string; file: File; onProgress?: OnProgress }): Promise<string> {
  const uploadId = await createdUploadId({
    sessionId,
    type: "vt-supplementary",
    duration: null,
    mimeType: file.type || "application/octet-stream",
    fileExtension: fileExtensionOf(file.name),
    fileSize: file.size,
    title: file.name,
  });
  await uploadBlob(uploadId, file, onProgress);
  return uploadId;
}

// ---- the step machine's operations ----

export function createRecordingSession({ title, localSessionId }: { title: string; localSessionId?: string }): Promise<string> {
  return serverSessionId({ title, localSessionId: localSessionId ?? randomId() });
}

export function createRecordingUpload({ sessionId, durationMs }: { sessionId: string; durationMs: number | null }): Promise<string> {
  return createdUploadId({ sessionId, type: "vt-video", duration: durationMs, mimeType: "video/quicktime", fileExtension: "mov", title: "screen-recording.mov" });
}

export interface NativePartsRequest {
  upload: { uploadId: string };
  fileSizeBytes: number;
  readRange: ReadRange;
  onProgress?: OnProgress;
  retry?: RetryPolicy;
  completedParts?: readonly CompletedPart[];
  onPartComplete?: (part: CompletedPart) => void;
  signal?: AbortSignal;
}

export function uploadNativeRecordingParts({ upload, fileSizeBytes, ...rest }: NativePartsRequest): Promise<void> {
  return uploadParts({ uploadId: upload.uploadId, totalSizeBytes: fileSizeBytes, ...rest });
}
