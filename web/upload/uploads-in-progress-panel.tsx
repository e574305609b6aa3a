// The planned uploads of the signed-in user with their progress; failed ones can be retried or
// discarded from here.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useAuthStore } from "../app/auth/auth-store.ts";
import { createLogger } from "../app/core/logger.ts";
import { announce, useOnlineStatus } from "../app/feedback/index.ts";
import { deleteRecordingFile } from "../app/services/recording-files.ts";
import { deleteRecovery } from "../app/services/recovery-cache.ts";
import { useUploadRecoveryStore, type PendingSession } from "../app/services/recovery-index.ts";
import { useUploadProgressStore } from "../app/services/upload-progress.ts";
import { Button, ConfirmDialog, focusMainContent, ProgressBar } from "../app/ui/index.ts";
import { uploadPanelRows, type UploadPanelRow } from "./upload-panel-rows.ts";

const log = createLogger("UploadsPanel");

const STATUS_TEXT: Record<Exclude<UploadPanelRow["status"], "uploading">, string> = {
  starting: "upload.startingUpload",
  queued: "upload.queuedBehind",
  finalising: "upload.finalising",
  waiting: "upload.waitingRetry",
  "waiting-offline": "upload.waitingOffline",
  failed: "upload.failedGeneric",
};

const entryOf = (recoveryId: string) => useUploadRecoveryStore.getState().pendingSessions.find((entry) => entry.recoveryId === recoveryId);

/** The plan starts over from a plain wait; the change of the planned set triggers a pass. */
function retryUpload(recoveryId: string, now = Date.now()): void {
  const plan = entryOf(recoveryId)?.upload;
  if (!plan) return;
  const { lastErrorKind: _kind, notifiedErrorKind: _notified, completionFailures: _failures, completionRefreshedAt: _refreshed, ...rest } = plan;
  void [_kind, _notified, _failures, _refreshed];
  useUploadRecoveryStore.getState().setUploadState(recoveryId, { ...rest, phase: "waiting", consecutiveFailures: 0, updatedAt: now });
}

async function discardUpload(entry: PendingSession): Promise<void> {
  if (entry.nativeRecordingId) await deleteRecordingFile(entry.nativeRecordingId).catch((error: unknown) => log.warn("Could not delete a discarded recording file", error));
  await deleteRecovery(entry.recoveryId).catch((error: unknown) => log.warn("Could not delete a discarded recording's cache", error));
  useUploadRecoveryStore.getState().removePendingSession(entry.recoveryId);
}

export function UploadsInProgressPanel() {
  const { t } = useTranslation();
  const entries = useUploadRecoveryStore((state) => state.pendingSessions);
  const progress = useUploadProgressStore((state) => state.progressByRecoveryId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const isOnline = useOnlineStatus();
  const [expanded, setExpanded] = useState(true);
  const [discarding, setDiscarding] = useState<UploadPanelRow | null>(null);
  const rows = uploadPanelRows(entries, progress, userId, { isOnline, now: Date.now() });
  // The last discard removes the panel and the button that had the focus: it moves to the content.
  const focusOutWhenEmpty = useRef(false);
  useEffect(() => {
    if (rows.length > 0 || !focusOutWhenEmpty.current) return;
    focusOutWhenEmpty.current = false;
    focusMainContent();
  }, [rows.length]);

  if (rows.length === 0) return null;
  const failed = rows.filter((row) => row.status === "failed").length;

  const confirmDiscard = async () => {
    const row = discarding;
    setDiscarding(null);
    const entry = row && entryOf(row.recoveryId);
    if (!entry) return;
    focusOutWhenEmpty.current = rows.length === 1;
    await discardUpload(entry);
    toast.success(t("toast.recoverySessionDiscarded"));
  };

  return (
    <section aria-label={t("upload.inProgressTitle")} data-testid="uploads-in-progress" className="rounded-lg border border-border bg-card p-4 text-card-foreground">
      <Button variant="ghost" className="w-full justify-between" aria-expanded={expanded} onClick={() => setExpanded((value) => !value)}>
        <span className="font-semibold">{t("upload.inProgressCount", { count: rows.length })}</span>
        {failed > 0 && <span className="rounded-full bg-destructive px-2 py-0.5 text-xs font-medium text-white">{t("upload.failedCountBadge", { count: failed })}</span>}
      </Button>
      {expanded && (
        <ul className="mt-3 flex flex-col gap-3">
          {rows.map((row) => {
            const text = row.status === "uploading" ? t("upload.uploadingPart", { current: Math.min(row.currentPart + 1, row.totalParts), total: row.totalParts }) : t(STATUS_TEXT[row.status]);
            return (
              <li key={row.recoveryId} data-status={row.status} className="flex flex-col gap-1.5">
                <div className="flex items-center justify-between gap-3">
                  <span className="min-w-0 truncate font-medium">{row.title}</span>
                  {row.status === "failed" && (
                    <span className="flex shrink-0 gap-2">
                      <Button
                        size="sm"
                        variant="outline"
                        aria-label={t("upload.retryFor", { title: row.title })}
                        onClick={() => {
                          retryUpload(row.recoveryId);
                          announce(t("upload.retryQueuedAnnouncement", { title: row.title }));
                        }}
                      >
                        {t("upload.retry")}
                      </Button>
                      <Button size="sm" variant="ghost" aria-label={t("recovery.discardSession", { title: row.title })} onClick={() => setDiscarding(row)}>
                        {t("recovery.discard")}
                      </Button>
                    </span>
                  )}
                </div>
                <ProgressBar
                  value={row.percent}
                  label={row.title}
                  valueText={row.status === "uploading" && row.percent !== null ? t("recovery.uploadingPercent", { percent: row.percent }) : text}
                />
                <span className="text-xs text-muted-foreground">{text}</span>
              </li>
            );
          })}
        </ul>
      )}
      <ConfirmDialog
        open={discarding !== null}
        onOpenChange={(open) => !open && setDiscarding(null)}
        title={t("recovery.discardConfirmTitle")}
        description={t("recovery.discardConfirmMessage")}
        confirmLabel={t("recovery.confirmYes")}
        cancelLabel={t("recovery.confirmNo")}
        confirmVariant="destructive"
        onConfirm={() => void confirmDiscard()}
      />
    </section>
  );
}
