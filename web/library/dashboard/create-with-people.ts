// Creating a folder from the dashboard: the folder, then one grant request for the people picked,
// whose outcome picks the toast. Every result that is not a success is reported.
import { createLogger } from "../../app/core/logger.ts";
import type { FolderSummary } from "../folders/folder-records.ts";
import type { GrantFunction } from "../sharing/access-functions.ts";
import { failureText, saveAccess } from "../sharing/save-access.ts";

const log = createLogger("DashboardCreateFolder");

export interface CreateWithPeopleInput {
  title: string;
  shareable: boolean;
  picked: readonly { userId: string }[];
  createFolder: (title: string, shareable: boolean) => Promise<FolderSummary>;
  grant: GrantFunction;
}

const FAILURE_KEYS = { server: "folder.share.errorServer", validation: "folder.share.errorValidation", generic: "folder.share.errorGeneric" } as const;

/** The folder; a failed creation throws. Answers the warning toast's key, or null. */
export async function createFolderWithPeople({ title, shareable, picked, createFolder, grant }: CreateWithPeopleInput): Promise<string | null> {
  const folder = await createFolder(title, shareable);
  if (picked.length === 0) return null;
  if (!folder.remoteId) return "toast.folderShareFailed";
  try {
    const { failures } = await saveAccess({ folderId: folder.remoteId, additions: [...new Set(picked.map((person) => person.userId))], removals: [], grant, revoke: async () => undefined });
    return failures.length === 0 ? null : FAILURE_KEYS[failureText(failures)];
  } catch (error) {
    log.warn("Failed to grant folder access after creation", error);
    return "toast.folderShareFailed";
  }
}
