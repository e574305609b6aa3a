// Archiving one folder from a list: the request, the folder store refreshed, and a toast.
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { t } from "../../i18n/index.ts";
import type { FolderSummary } from "../folders/folder-records.ts";
import { useFolderStore } from "../folders/folder-store.ts";
import { archiveFolder } from "../folders/folders-api.ts";

const log = createLogger("FolderArchive");

/** `failureLog` names the list in the warning ("Failed to archive folder", "... shared folder"). */
export async function archiveFolderWithToast(folder: FolderSummary, failureLog: string): Promise<boolean> {
  try {
    await archiveFolder(folder.remoteId);
    await useFolderStore.getState().refresh();
  } catch (error) {
    log.warn(failureLog, error);
    toast.error(t("toast.folderArchiveFailed"));
    return false;
  }
  toast.success(t("toast.folderArchived"));
  return true;
}
