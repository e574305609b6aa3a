// What the uploads-in-progress panel shows for each planned upload of the signed-in user.
import { queuedUploadsForUser, type PendingSession } from "../app/services/recovery-index.ts";
import type { UploadProgress } from "../app/services/upload-progress.ts";
import { selectNextUpload } from "./upload-queue.ts";

export type UploadPanelStatus = "starting" | "queued" | "uploading" | "waiting" | "waiting-offline" | "finalising" | "failed";

export interface UploadPanelRow {
  recoveryId: string;
  title: string;
  percent: number | null;
  status: UploadPanelStatus;
  currentPart: number;
  totalParts: number;
}

/** One row per entry of the user that has a plan, in list order. */
export function uploadPanelRows(
  entries: readonly PendingSession[],
  progress: ReadonlyMap<string, UploadProgress>,
  userId: string | null | undefined,
  { isOnline, now }: { isOnline: boolean; now: number },
): UploadPanelRow[] {
  if (!userId) return [];
  const next = selectNextUpload(entries, { ownerUserId: userId, now })?.recoveryId;
  return queuedUploadsForUser(entries, userId).map((entry) => {
    const plan = entry.upload!;
    const live = progress.get(entry.recoveryId);
    const totalParts = live?.totalParts ?? plan.totalParts;
    const currentPart = Math.max(plan.completedParts.length, live?.currentPart ?? 0);
    let percent: number | null = Math.min(100, Math.round((currentPart / Math.max(1, totalParts)) * 100));
    let status: UploadPanelStatus;
    switch (plan.phase) {
      case "pending-create":
        status = entry.recoveryId === next ? "starting" : "queued";
        percent = null;
        break;
      case "transferring":
        status = "uploading";
        break;
      case "waiting":
        status = isOnline ? "waiting" : "waiting-offline";
        break;
      case "completing":
        status = "finalising";
        percent = 100;
        break;
      case "failed":
        status = "failed";
        break;
    }
    return { recoveryId: entry.recoveryId, title: entry.title, percent, status, currentPart, totalParts };
  });
}
