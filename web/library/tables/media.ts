// What a session's uploads say about it in the lists: its media kind, its main recording, the
// duration to show and the count of supplementary files.
import type { SessionUpload } from "../../app/records/uploads.ts";

export type MediaKind = "video" | "audio" | "pdf";

type UploadLike = Pick<SessionUpload, "mimeType" | "duration">;

const isAudioOrVideo = (upload: UploadLike) => upload.mimeType.startsWith("audio/") || upload.mimeType.startsWith("video/");
const hasDuration = (upload: UploadLike) => typeof upload.duration === "number" && upload.duration > 0;

export function mediaKind(uploads: readonly UploadLike[]): MediaKind {
  if (uploads.some((upload) => upload.mimeType.startsWith("video/"))) return "video";
  if (uploads.some((upload) => upload.mimeType.startsWith("audio/"))) return "audio";
  if (uploads.some((upload) => upload.mimeType === "application/pdf")) return "pdf";
  return "audio";
}

/** The recording the session's notes are about: the first audio or video upload with a duration, else the first of them. */
export function mainMediaUpload<T extends UploadLike>(uploads: readonly T[]): T | undefined {
  const media = uploads.filter(isAudioOrVideo);
  return media.find(hasDuration) ?? media[0];
}

/** Milliseconds to show beside the title, or null. */
export function shownDuration(uploads: readonly UploadLike[]): number | null {
  const upload = uploads.filter(isAudioOrVideo).find(hasDuration) ?? uploads.find(hasDuration);
  return upload ? (upload.duration as number) : null;
}

export const SUPPLEMENTARY_LIMIT = 5;

export function supplementaryCount(uploads: readonly UploadLike[]): number {
  return uploads.filter((upload) => !isAudioOrVideo(upload)).length;
}

export function supplementaryText(uploads: readonly UploadLike[]): string {
  return `${supplementaryCount(uploads)}/${SUPPLEMENTARY_LIMIT}`;
}
