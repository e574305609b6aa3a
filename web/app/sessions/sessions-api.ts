// The session requests of the library and the upload engine: listing and searching page by
// page, creating, renaming, moving, archiving and restoring.
import { apiJson, ApiError } from "../api/client.ts";
import type { ApiEnvelope, ListMeta, Pagination } from "../records/envelope.ts";
import {
  toSessionSummary,
  type InclusionFilter,
  type ServerSession,
  type SessionOrderField,
  type SessionSummary,
  type SortDirection,
} from "../records/session-summary.ts";
import { sessionPath } from "./session-paths.ts";

export const DEFAULT_PER_PAGE = 20;
export const SEARCH_MAX_LENGTH = 100;

export interface ListSessionsOptions {
  perPage?: number;
  currentPage?: number;
  orderBy?: SessionOrderField;
  order?: SortDirection;
  includeArchived?: InclusionFilter;
  includeDeleted?: InclusionFilter;
  includeSessionsInFolders?: InclusionFilter;
  search?: string;
}

export interface SessionListResult {
  sessions: SessionSummary[];
  pagination: Pagination | null;
  matchingFolderIds: string[];
}

interface ListAnswer {
  data?: ServerSession[];
  meta?: ListMeta;
}

/** The search text as sent: trimmed and cut to 100 characters; empty means no search. */
export function normaliseSearch(search: string | undefined): string {
  return (search ?? "").trim().slice(0, SEARCH_MAX_LENGTH);
}

export function listSessionsQuery(options: ListSessionsOptions = {}): string {
  const query = new URLSearchParams();
  query.set("perPage", String(options.perPage ?? DEFAULT_PER_PAGE));
  query.set("currentPage", String(options.currentPage ?? 1));
  for (const name of ["orderBy", "order", "includeArchived", "includeDeleted", "includeSessionsInFolders"] as const) {
    const value = options[name];
    if (value !== undefined) query.set(name, value);
  }
  const search = normaliseSearch(options.search);
  if (search !== "") query.set("search", search);
  return query.toString();
}

export async function listAllSessions(): Promise<SessionSummary[]> {
  const answer = await apiJson<ApiEnvelope<ServerSession[]>>("/self/sessions");
  return (answer.data ?? []).map(toSessionSummary);
}

export async function listSessions(options: ListSessionsOptions = {}): Promise<SessionListResult> {
  const answer = await apiJson<ListAnswer>(`/self/sessions/list?${listSessionsQuery(options)}`);
  return {
    sessions: (answer.data ?? []).map(toSessionSummary),
    pagination: answer.meta?.pagination ?? null,
    matchingFolderIds: answer.meta?.matchingFolderIds ?? [],
  };
}

export async function createSession(fields: Record<string, unknown>): Promise<SessionSummary> {
  const answer = await apiJson<ApiEnvelope<ServerSession>>("/self/sessions", { method: "POST", body: fields });
  return toSessionSummary(answer.data);
}

/** The session, or null when the server does not know it (404); other failures are raised. */
export async function getSession(sessionId: string): Promise<SessionSummary | null> {
  try {
    const answer = await apiJson<ApiEnvelope<ServerSession>>(sessionPath(sessionId), { expectedStatuses: [404] });
    return toSessionSummary(answer.data);
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return null;
    throw error;
  }
}

export async function updateSession({ remoteSessionId, ...fields }: { remoteSessionId: string } & Record<string, unknown>): Promise<SessionSummary> {
  const answer = await apiJson<ApiEnvelope<ServerSession>>(sessionPath(remoteSessionId), { method: "PUT", body: fields });
  return toSessionSummary(answer.data);
}

/** A folder id moves the session into that folder; null takes it out of its folder. */
export async function moveSessionToFolder(sessionId: string, folderId: string | null): Promise<SessionSummary> {
  const answer = await apiJson<ApiEnvelope<ServerSession>>(sessionPath(sessionId), { method: "PUT", body: { folderId } });
  return toSessionSummary(answer.data);
}

export async function archiveSession(sessionId: string): Promise<void> {
  await apiJson(sessionPath(sessionId, "/archive"), { method: "PUT", body: {} });
}

export async function unarchiveSession(sessionId: string): Promise<void> {
  await apiJson(sessionPath(sessionId, "/unarchive"), { method: "PUT", body: {} });
}
