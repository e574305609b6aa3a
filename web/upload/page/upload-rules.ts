// The rules of the upload page: which files it takes, the names and lengths it sends, the length
// of a picked medium, and the polling of its transcription.
import { getUploadStatus } from "../upload-api.ts";

export const ACCEPTED_UPLOAD_EXTENSIONS = [".mp3", ".wav", ".m4a", ".pdf", ".mp4", ".webm", ".avi"] as const;
export const ACCEPTED_FORMATS_TEXT = "MP3, WAV, M4A, PDF, MP4, WEBM, and AVI";
export const MAX_NAME_LENGTH = 50;
export const MAX_MEDIA_SECONDS = 10_800;
export const TRANSCRIPTION_POLL_MS = 5_000;
export const TRANSCRIPTION_MAX_FAILURES = 3;
export const DASHBOARD_DELAY_MS = 1_500;

/** The name's last extension, dot-prefixed and lower-cased ("" without one). */
export function lastExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot === -1 ? "" : name.slice(dot).toLowerCase();
}

export const isAcceptedUpload = (name: string): boolean => (ACCEPTED_UPLOAD_EXTENSIONS as readonly string[]).includes(lastExtension(name));

/** The file-name field's first value: the name without its last extension, cut to 50 characters. */
export function initialFileName(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot === -1 ? name : name.slice(0, dot)).slice(0, MAX_NAME_LENGTH);
}

/** The typed name with the picked file's extension, or the picked file's own name. */
export function uploadFileName(typed: string, picked: string): string {
  const name = typed.trim();
  return name === "" ? picked : `${name}${lastExtension(picked)}`;
}

export type MediaKind = "audio" | "video" | null;

export function mediaKindOf(file: { type: string; name: string }): MediaKind {
  if (file.type.startsWith("audio/")) return "audio";
  if (file.type.startsWith("video/")) return "video";
  const extension = lastExtension(file.name);
  if ([".mp3", ".wav", ".m4a"].includes(extension)) return "audio";
  if ([".mp4", ".webm", ".avi"].includes(extension)) return "video";
  return null;
}

/**
 * The length of a medium in seconds, or null. A file without a length in its header (a WebM
 * from a recorder) is seeked to the far end, so the browser reads it through and knows it.
 */
export function measureMediaDuration(file: Blob, kind: "audio" | "video", doc: Document = document): Promise<number | null> {
  return new Promise((resolve) => {
    const element = doc.createElement(kind);
    const url = URL.createObjectURL(file);
    let settled = false;
    const finish = (seconds: number | null) => {
      if (settled) return;
      settled = true;
      element.removeAttribute("src");
      element.load();
      URL.revokeObjectURL(url);
      resolve(seconds);
    };
    const usable = (value: number) => Number.isFinite(value) && value > 0;
    element.preload = "metadata";
    element.muted = true;
    element.onloadedmetadata = () => {
      if (usable(element.duration)) return finish(element.duration);
      element.ontimeupdate = () => {
        element.ontimeupdate = null;
        finish(usable(element.duration) ? element.duration : null);
      };
      element.currentTime = Number.MAX_SAFE_INTEGER;
    };
    element.onerror = () => finish(null);
    element.src = url;
  });
}

export type TranscriptionUpdate = { state: "transcribing"; percent: number } | { state: "complete" } | { state: "unknown" };

export interface TranscriptionPollOptions {
  uploadId: string;
  onUpdate(update: TranscriptionUpdate): void;
  onPollFailed?(error: unknown): void;
  readStatus?: typeof getUploadStatus;
  intervalMs?: number;
}

/** Polls the upload until it has an abstract, or until three reads in a row failed; answers a stop. */
export function pollTranscription({ uploadId, onUpdate, onPollFailed, readStatus = getUploadStatus, intervalMs = TRANSCRIPTION_POLL_MS }: TranscriptionPollOptions): () => void {
  let stopped = false;
  let polls = 0;
  let failures = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const schedule = () => {
    if (!stopped) timer = setTimeout(() => void poll(), intervalMs);
  };
  const poll = async () => {
    try {
      const status = await readStatus(uploadId);
      if (stopped) return;
      failures = 0;
      if (status.abstract) {
        stopped = true;
        onUpdate({ state: "complete" });
        return;
      }
      polls += 1;
      onUpdate({ state: "transcribing", percent: Math.min(95, 5 * polls) });
    } catch (error) {
      if (stopped) return;
      onPollFailed?.(error);
      failures += 1;
      if (failures >= TRANSCRIPTION_MAX_FAILURES) {
        stopped = true;
        onUpdate({ state: "unknown" });
        return;
      }
    }
    schedule();
  };
  schedule();
  return () => {
    stopped = true;
    if (timer !== null) clearTimeout(timer);
  };
}
