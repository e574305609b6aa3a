// The session of a caption page as the server sends it: its title, creation time and the upload
// of its submitted live recording ("vt-instant-session"), if any.
import { apiJson, isApiError } from "../../app/api/index.ts";
import { isInstantSession } from "../../app/records/uploads.ts";
import { sessionPath } from "../../app/sessions/session-paths.ts";

export interface CaptionSession {
  title: string;
  createdAt: string;
  instantUploadId: string | null;
}

interface RawUpload {
  id?: unknown;
  type?: unknown;
  deletedAt?: unknown;
}

/** Null when the server has no such session yet (a live session before its recording is sent). */
export async function loadCaptionSession(sessionId: string): Promise<CaptionSession | null> {
  let answer: { data?: { title?: unknown; createdAt?: unknown; uploads?: RawUpload[] } };
  try {
    answer = await apiJson(sessionPath(sessionId), { expectedStatuses: [404] });
  } catch (error) {
    if (isApiError(error) && error.status === 404) return null;
    throw error;
  }
  const session = answer.data ?? {};
  const live = (session.uploads ?? []).filter((upload) => !upload.deletedAt);
  const instant = live.find((upload) => typeof upload.type === "string" && isInstantSession({ type: upload.type }) && typeof upload.id === "string");
  return {
    title: typeof session.title === "string" ? session.title : "",
    createdAt: typeof session.createdAt === "string" ? session.createdAt : "",
    instantUploadId: instant ? String(instant.id) : null,
  };
}
