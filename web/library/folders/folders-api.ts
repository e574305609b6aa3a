// The folder requests of the library. Every answer is validated before use; a failed check is
// an error like any other and reaches the caller.
import { z } from "zod";
import { apiJson } from "../../app/api/client.ts";
import { createLogger } from "../../app/core/logger.ts";
import { envelopeSchema } from "../../app/records/envelope.ts";
import { idSegment } from "../../app/sessions/session-paths.ts";
import {
  folderDetailRecordSchema,
  folderRecordSchema,
  isLiveFolderSession,
  toFolderDetail,
  toFolderSummary,
  type FolderDetail,
  type FolderSummary,
} from "./folder-records.ts";

const log = createLogger("FoldersApi");

export const folderPath = (folderId: string, suffix = ""): string => `/self/folders/${idSegment(folderId)}${suffix}`;

const folderAnswer = envelopeSchema(folderRecordSchema);

async function ownedFolder(path: string, method: string, body: unknown): Promise<FolderSummary> {
  const answer = folderAnswer.parse(await apiJson(path, { method, body }));
  return toFolderSummary(answer.data, true);
}

export async function listFolders(): Promise<FolderSummary[]> {
  const answer = envelopeSchema(z.array(folderRecordSchema)).parse(await apiJson("/self/folders/list"));
  return answer.data.map((record) => toFolderSummary(record));
}

export async function getFolder(folderId: string): Promise<FolderDetail> {
  const answer = envelopeSchema(folderDetailRecordSchema).parse(await apiJson(folderPath(folderId)));
  return toFolderDetail(answer.data);
}

/** Detail reads of one count run at most this many at a time, so a large library does not flood the server. */
export const COUNT_READS_AT_ONCE = 6;

async function mapLimited<T, R>(items: readonly T[], limit: number, work: (item: T) => Promise<R>): Promise<R[]> {
  const results: R[] = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next;
      next += 1;
      results[index] = await work(items[index]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}

/**
 * Every folder with its session count. A failed detail read costs only that folder's count: it
 * sorts as 0 but is marked `sessionCountFailed`, so lists never claim the folder is empty.
 */
export async function listFoldersWithCounts(): Promise<FolderSummary[]> {
  const folders = await listFolders();
  return mapLimited(folders, COUNT_READS_AT_ONCE, async (folder): Promise<FolderSummary> => {
    try {
      const detail = await getFolder(folder.localId);
      const counted = folder.remoteIsShared ? detail.sessions.filter((session) => isLiveFolderSession(session)) : detail.sessions;
      return { ...folder, sessionCount: counted.length, myAccessRole: detail.myAccessRole ?? folder.myAccessRole };
    } catch (error) {
      log.warn("Failed to fetch session count for folder", error);
      return { ...folder, sessionCount: 0, sessionCountFailed: true };
    }
  });
}

export function createFolder(title: string, localFolderId: string, isShared?: boolean): Promise<FolderSummary> {
  return ownedFolder("/self/folders", "POST", isShared === undefined ? { title, localFolderId } : { title, localFolderId, isShared });
}

export function updateFolder({ remoteFolderId, ...fields }: { remoteFolderId: string; title: string }): Promise<FolderSummary> {
  return ownedFolder(folderPath(remoteFolderId), "PUT", fields);
}

export const shareFolder = (folderId: string): Promise<FolderSummary> => ownedFolder(folderPath(folderId), "PUT", { isShared: true });
export const unshareFolder = (folderId: string): Promise<FolderSummary> => ownedFolder(folderPath(folderId), "PUT", { isShared: false });

export async function archiveFolder(folderId: string): Promise<void> {
  await apiJson(folderPath(folderId, "/archive"), { method: "PUT", body: {} });
}

export async function unarchiveFolder(folderId: string): Promise<void> {
  await apiJson(folderPath(folderId, "/unarchive"), { method: "PUT", body: {} });
}
