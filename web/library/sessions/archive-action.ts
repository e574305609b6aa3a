// Archiving a session from a library list: the request, then the list reloads, with a toast
// either way.
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { t } from "../../i18n/index.ts";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { archiveSession } from "../../app/sessions/sessions-api.ts";
import { useSessionStore } from "../../app/sessions/session-store.ts";

const log = createLogger("SessionArchive");

/** Archives one session; `refresh` false lets a bulk archive reload the list once at the end. */
export async function archiveSessionWithToast(session: SessionSummary, { refresh = true } = {}): Promise<boolean> {
  if (session.remoteId === null) return false;
  try {
    await archiveSession(session.remoteId);
  } catch (error) {
    log.warn("Failed to archive session", error);
    toast.error(t("toast.sessionArchiveFailed"));
    return false;
  }
  toast.success(t("toast.sessionArchived"));
  if (refresh) await useSessionStore.getState().refresh();
  return true;
}
