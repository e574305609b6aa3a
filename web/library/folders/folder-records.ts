// Folders as the server sends them (validated) and as the library uses them.
import { z } from "zod";
import { defaultFalseBoolean } from "../../app/records/coercions.ts";
import { toSessionSummary, type SessionSummary } from "../../app/records/session-summary.ts";

export type FolderRole = "owner" | "author" | "viewer";

const nullableText = z
  .string()
  .nullish()
  .transform((value) => value ?? null);
const person = z.object({ fullName: z.string() });

export const folderRecordSchema = z.object({
  id: z.string(),
  title: z.string(),
  createdAt: z.string(),
  updatedAt: z.string(),
  archivedAt: nullableText,
  deletedAt: nullableText,
  isShared: defaultFalseBoolean,
  sharedBy: person.nullish(),
  authors: z.array(person).optional(),
  sharedWithCount: z.number().optional(),
  myAccessRole: z.enum(["owner", "author", "viewer"]).nullish(),
});
export type FolderRecord = z.output<typeof folderRecordSchema>;

export const folderSessionRecordSchema = z.object({
  id: z.string(),
  title: z.string(),
  createdAt: z.string(),
  updatedAt: z.string(),
  deletedAt: nullableText,
  archivedAt: nullableText,
  originalCreatedAt: z.string(),
  folderId: nullableText,
  isShared: defaultFalseBoolean,
});
export const folderDetailRecordSchema = folderRecordSchema.extend({ sessions: z.array(folderSessionRecordSchema) });

/** The time pairs and the shared flag read as they do for sessions. */
type SharedSummaryFields =
  | "localId"
  | "title"
  | "localCreatedAt"
  | "remoteCreatedAt"
  | "localUpdatedAt"
  | "remoteUpdatedAt"
  | "localDeletedAt"
  | "remoteDeletedAt"
  | "localArchivedAt"
  | "remoteArchivedAt"
  | "remoteIsShared";

export interface FolderSummary extends Pick<SessionSummary, SharedSummaryFields> {
  remoteId: string;
  sharedBy: string | null;
  authors: string[];
  sharedWithCount?: number;
  myAccessRole: FolderRole | null;
  sessionCount?: number;
  /** The count could not be read (it reads 0 for sorting). */
  sessionCountFailed?: boolean;
}

export interface FolderDetail extends FolderSummary {
  sessions: SessionSummary[];
}

/** `ownerByDefault`: the answers of create, update, share and unshare, which the caller owns. */
export function toFolderSummary(record: FolderRecord, ownerByDefault = false): FolderSummary {
  const summary: FolderSummary = {
    localId: record.id,
    remoteId: record.id,
    title: record.title,
    localCreatedAt: record.createdAt,
    remoteCreatedAt: record.createdAt,
    localUpdatedAt: record.updatedAt,
    remoteUpdatedAt: record.updatedAt,
    localDeletedAt: record.deletedAt,
    remoteDeletedAt: record.deletedAt,
    localArchivedAt: record.archivedAt,
    remoteArchivedAt: record.archivedAt,
    remoteIsShared: record.isShared,
    sharedBy: record.sharedBy?.fullName ?? null,
    authors: (record.authors ?? []).map((author) => author.fullName),
    myAccessRole: record.myAccessRole ?? (ownerByDefault ? "owner" : null),
  };
  if (record.sharedWithCount !== undefined) summary.sharedWithCount = record.sharedWithCount;
  return summary;
}

export function toFolderDetail(record: z.output<typeof folderDetailRecordSchema>): FolderDetail {
  return {
    ...toFolderSummary(record),
    // A folder detail carries no uploads; the folder page fills them in.
    sessions: record.sessions.map((session) => toSessionSummary({ ...session, uploads: [] })),
  };
}

export interface FolderCapabilities {
  canRecord: boolean;
  canManage: boolean;
}

export function folderCapabilities(folder: Pick<FolderSummary, "myAccessRole"> | null | undefined): FolderCapabilities {
  const role = folder?.myAccessRole ?? null;
  return { canRecord: role === "owner" || role === "author", canManage: role === "owner" };
}

const passed = (time: string | null, now: number) => {
  if (time === null) return false;
  const at = Date.parse(time);
  return Number.isFinite(at) && at <= now;
};

/** Not archived and not deleted as of now; unparsable or future times do not count. */
export function isLiveFolderSession(session: Pick<SessionSummary, "remoteArchivedAt" | "remoteDeletedAt">, now = Date.now()): boolean {
  return !passed(session.remoteArchivedAt, now) && !passed(session.remoteDeletedAt, now);
}
