// Opening a session: its detail (from the prefetch cache when fresh), then either the document's
// address or the media's bookmarks, address and default transcript. One implementation serves the
// session page and the pop-out windows; it writes through `apply` and stops writing once
// `isCancelled` says the load no longer belongs to what is shown.
import { toast } from "sonner";
import { ZodError } from "zod";
import { createLogger } from "../../app/core/logger.ts";
import type { SessionDetail, QuizCard } from "../../app/records/session-detail.ts";
import { SessionNotFoundError } from "../../app/records/session-not-found.ts";
import { formatSchemaIssues } from "../../app/records/schema-issues.ts";
import { findMediaUpload } from "../../app/records/uploads.ts";
import { t } from "../../i18n/index.ts";
import { listBookmarks, type Bookmark } from "./bookmark.ts";
import { getPrefetchedSession } from "./session-prefetch.ts";
import { fetchDefaultTranscript, fetchPresignedUrl, fetchSessionDetail } from "./session-requests.ts";
import type { TranscriptWord } from "./transcript-word.ts";

const log = createLogger("SessionData");

export interface SessionLoadFields {
  session: SessionDetail | null;
  transcript: TranscriptWord[];
  abstract: string | null;
  keywords: string[] | null;
  quiz: QuizCard[] | null;
  audioUrl: string | null;
  pdfUrl: string | null;
  isVideo: boolean;
  isPdf: boolean;
  duration: number | null;
  loading: boolean;
  error: string | null;
  bookmarks: Bookmark[];
  recordingUploadId: string | null;
  /** The session page's: the document upload, whose reading voices it offers. */
  documentUploadId: string | null;
}

export const initialLoadFields = (): SessionLoadFields => ({
  session: null,
  transcript: [],
  abstract: null,
  keywords: null,
  quiz: null,
  audioUrl: null,
  pdfUrl: null,
  isVideo: false,
  isPdf: false,
  duration: null,
  loading: true,
  error: null,
  bookmarks: [],
  recordingUploadId: null,
  documentUploadId: null,
});

export interface SessionLoadContext {
  /** The signed-in user's id (null: nobody, which sees nothing). */
  userId: string | null;
  isCancelled(): boolean;
  apply(fields: Partial<SessionLoadFields>): void;
  /** The session page also takes the quiz and the document upload's id. */
  forPage?: boolean;
}

const DOCUMENT_TYPE = "vt-document";

export function mayOpenSession(detail: SessionDetail, userId: string | null): boolean {
  if (userId === null) return false;
  return detail.userId === userId || detail.isShared || detail.noteTakerId === userId;
}

function loadError(error: unknown): string {
  if (error instanceof SessionNotFoundError) {
    log.warn("Session not found");
    return t("session.notFound");
  }
  if (error instanceof ZodError) {
    log.error("Session response did not match the expected schema", formatSchemaIssues(error));
    return t("session.unexpectedData");
  }
  log.warn("Failed to load session", error);
  return t("session.loadFailed");
}

function mediaFields(detail: SessionDetail, forPage: boolean): Partial<SessionLoadFields> | null {
  const media = findMediaUpload(detail.uploads);
  if (!media) return null;
  return {
    abstract: media.abstract ?? null,
    keywords: media.keywords,
    ...(forPage ? { quiz: media.quiz } : {}),
    duration: media.duration,
    isVideo: media.type === "vt-video" || media.mimeType.startsWith("video/"),
    recordingUploadId: media.id,
  };
}

async function loadDocument(documentId: string, context: SessionLoadContext): Promise<void> {
  context.apply({ isPdf: true, ...(context.forPage ? { documentUploadId: documentId } : {}) });
  try {
    const pdfUrl = await fetchPresignedUrl(documentId);
    if (context.isCancelled()) return;
    context.apply({ pdfUrl });
  } catch (error) {
    if (context.isCancelled()) return;
    log.warn("Failed to load PDF document URL", error);
    toast.error(t("toast.documentLoadFailed"));
  }
}

export async function loadSession(sessionId: string, context: SessionLoadContext): Promise<void> {
  const forPage = context.forPage === true;
  const denied = () => context.apply({ error: t("session.noAccess"), loading: false });
  const prefetched = getPrefetchedSession(sessionId);

  let detail: SessionDetail;
  if (prefetched) {
    detail = prefetched.sessionDetail;
  } else {
    try {
      detail = await fetchSessionDetail(sessionId);
    } catch (error) {
      if (context.isCancelled()) return;
      context.apply({ error: loadError(error), loading: false });
      return;
    }
    if (context.isCancelled()) return;
  }
  if (!mayOpenSession(detail, context.userId)) {
    denied();
    return;
  }
  context.apply({ session: detail });

  // A session with a document is shown as the document; its media, if any, stays unloaded.
  const document = detail.uploads.find((upload) => upload.type === DOCUMENT_TYPE);
  if (document) {
    await loadDocument(document.id, context);
    if (!context.isCancelled()) context.apply({ loading: false });
    return;
  }

  const media = mediaFields(detail, forPage);
  if (!media || media.recordingUploadId == null) {
    context.apply({ loading: false });
    return;
  }
  context.apply(media);
  const mediaId = media.recordingUploadId;

  if (prefetched) {
    context.apply({
      ...(prefetched.bookmarks.length > 0 ? { bookmarks: prefetched.bookmarks } : {}),
      ...(prefetched.audioUrl ? { audioUrl: prefetched.audioUrl } : {}),
      ...(prefetched.transcript.length > 0 ? { transcript: prefetched.transcript } : {}),
      loading: false,
    });
    return;
  }

  const [bookmarks, audioUrl, transcript] = await Promise.allSettled([listBookmarks(mediaId), fetchPresignedUrl(mediaId), fetchDefaultTranscript(mediaId)]);
  if (context.isCancelled()) return;
  context.apply({
    ...(bookmarks.status === "fulfilled" ? { bookmarks: bookmarks.value } : {}),
    ...(audioUrl.status === "fulfilled" ? { audioUrl: audioUrl.value } : {}),
    ...(transcript.status === "fulfilled" ? { transcript: transcript.value } : {}),
    loading: false,
  });
}
