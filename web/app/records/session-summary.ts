// The interface's own form of a session in lists. Session answers are not
// validated: they are used as the server sends them, reading only the fields below.
import type { SessionUpload } from "./uploads.ts";

/** A session as the server's list and session answers carry it. */
export interface ServerSession {
  id: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  deletedAt?: string | null;
  archivedAt?: string | null;
  isShared?: boolean;
  folderId?: string | null;
  uploads?: ServerSessionUpload[];
  originalCreatedAt: string;
  [key: string]: unknown;
}

export interface ServerSessionUpload extends Omit<SessionUpload, "duration"> {
  duration?: number | null;
  deletedAt?: string | null;
  [key: string]: unknown;
}

export interface SessionSummary {
  localId: string;
  remoteId: string | null;
  title: string;
  localCreatedAt: string;
  remoteCreatedAt: string;
  localUpdatedAt: string;
  remoteUpdatedAt: string;
  localDeletedAt: string | null;
  remoteDeletedAt: string | null;
  localArchivedAt: string | null;
  remoteArchivedAt: string | null;
  remoteIsShared: boolean;
  folderId: string | null;
  uploads: SessionUpload[];
  originalCreatedAt: string;
}

/** Session list vocabulary. */
export type SessionOrderField = "createdAt" | "title" | "updatedAt";
export type SortDirection = "asc" | "desc";
export type InclusionFilter = "only" | "include" | "exclude";

function isSet(value: unknown): boolean {
  return value !== null && value !== undefined;
}

export function toSessionUpload(upload: ServerSessionUpload): SessionUpload {
  return {
    id: upload.id,
    sessionId: upload.sessionId,
    filename: upload.filename,
    mimeType: upload.mimeType,
    sizeBytes: upload.sizeBytes ?? null,
    duration: upload.duration ?? null,
    status: upload.status,
    createdAt: upload.createdAt,
    updatedAt: upload.updatedAt,
  };
}

/** The list form of a server session: local and remote fields carry the same values. */
export function toSessionSummary(session: ServerSession): SessionSummary {
  const deletedAt = session.deletedAt ?? null;
  const archivedAt = session.archivedAt ?? null;
  return {
    localId: session.id,
    remoteId: session.id,
    title: session.title,
    localCreatedAt: session.createdAt,
    remoteCreatedAt: session.createdAt,
    localUpdatedAt: session.updatedAt,
    remoteUpdatedAt: session.updatedAt,
    localDeletedAt: deletedAt,
    remoteDeletedAt: deletedAt,
    localArchivedAt: archivedAt,
    remoteArchivedAt: archivedAt,
    remoteIsShared: session.isShared ?? false,
    folderId: session.folderId ?? null,
    uploads: (session.uploads ?? []).filter((upload) => !isSet(upload.deletedAt)).map(toSessionUpload),
    originalCreatedAt: session.originalCreatedAt,
  };
}
