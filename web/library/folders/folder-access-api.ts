// Sharing a folder with viewers and collaborators, people searches, and invitations.
import { apiJson } from "../../app/api/client.ts";
import { createLogger } from "../../app/core/logger.ts";
import { envelopeSchema } from "../../app/records/envelope.ts";
import { idSegment } from "../../app/sessions/session-paths.ts";
import {
  folderAccessPageSchema,
  grantAnswerSchema,
  inviteAnswerSchema,
  studentPageSchema,
  type FolderAccessGrant,
  type FolderAccessPage,
  type GrantAnswer,
  type InviteAnswer,
  type StudentPage,
} from "./access-records.ts";
import { folderPath } from "./folders-api.ts";

const log = createLogger("FoldersApi");

export type AccessRole = "viewer" | "author";
export const ACCESS_PAGE_CAP = 50;

export async function grantFolderAccess(folderId: string, grants: { userId: string }[], role: AccessRole = "viewer"): Promise<GrantAnswer> {
  const body = { grants: grants.map(({ userId }) => ({ userId })), role };
  return envelopeSchema(grantAnswerSchema).parse(await apiJson(folderPath(folderId, "/access"), { method: "POST", body })).data;
}

export async function revokeFolderAccess(folderId: string, userId: string): Promise<void> {
  await apiJson(folderPath(folderId, `/access/${idSegment(userId)}`), { method: "DELETE" });
}

export async function listFolderAccess(folderId: string, role: AccessRole, cursor?: string | null): Promise<FolderAccessPage> {
  const query = new URLSearchParams();
  if (role === "author") query.set("role", "author");
  if (cursor) query.set("cursor", cursor);
  const text = query.toString();
  const answer = await apiJson(folderPath(folderId, `/access${text === "" ? "" : `?${text}`}`));
  return envelopeSchema(folderAccessPageSchema).parse(answer).data;
}

export const listFolderViewers = (folderId: string, cursor?: string | null) => listFolderAccess(folderId, "viewer", cursor);
export const listFolderAuthors = (folderId: string, cursor?: string | null) => listFolderAccess(folderId, "author", cursor);

export type AccessPageLoader = (folderId: string, cursor: string | null) => Promise<FolderAccessPage>;

/** Reads page after page, at most 50; a cursor left after the cap is answered to the caller. */
export async function walkFolderAccess(load: AccessPageLoader, folderId: string): Promise<{ grants: FolderAccessGrant[]; remainingCursor: string | null }> {
  const grants: FolderAccessGrant[] = [];
  let cursor: string | null = null;
  let pagesLoaded = 0;
  do {
    const page: FolderAccessPage = await load(folderId, cursor);
    grants.push(...page.grants);
    cursor = page.nextCursor;
    pagesLoaded += 1;
  } while (cursor !== null && pagesLoaded < ACCESS_PAGE_CAP);
  if (cursor !== null) log.warn("Stopped walking folder-access pages at the cap", { folderId, pagesLoaded });
  return { grants, remainingCursor: cursor };
}

export interface PeopleSearch {
  query?: string;
  cursor?: string | null;
  userIds?: readonly string[];
  signal?: AbortSignal;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function peopleSearchPath(base: string, { query, cursor, userIds }: PeopleSearch): string {
  const params = new URLSearchParams();
  if (query) params.set("q", query);
  if (cursor) params.set("cursor", cursor);
  const ids = (userIds ?? []).filter((id) => UUID.test(id));
  if (ids.length > 0) params.set("userIds", ids.join(","));
  const text = params.toString();
  return text === "" ? base : `${base}?${text}`;
}

async function searchPeople(base: string, search: PeopleSearch): Promise<StudentPage> {
  const answer = await apiJson(peopleSearchPath(base, search), { signal: search.signal });
  return envelopeSchema(studentPageSchema).parse(answer).data;
}

export const searchStudents = (search: PeopleSearch = {}) => searchPeople("/self/students", search);
export const searchCollaborators = (search: PeopleSearch = {}) => searchPeople("/self/collaborators", search);

export async function inviteStudents({ students }: { students: { email: string; firstName: string; lastName: string }[] }): Promise<InviteAnswer> {
  const body = { students: students.map(({ email, firstName, lastName }) => ({ email, firstName, lastName })) };
  return envelopeSchema(inviteAnswerSchema).parse(await apiJson("/self/students/invite", { method: "POST", body })).data;
}
