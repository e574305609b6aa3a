// "/recovery": recordings and files kept on this device that never got an upload plan, to be
// recovered (uploaded) or discarded, one at a time or as a selection.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { createLogger } from "../../app/core/logger.ts";
import { useUploadRecoveryStore, type PendingSession } from "../../app/services/recovery-index.ts";
import { useSessionStore } from "../../app/sessions/session-store.ts";
import { ConfirmDialog } from "../../app/ui/index.ts";
import { defaultRecoveryDependencies, discardEntry, listedRecoveryEntries, probeNativeEntries, recoverEntry, type RecoveryDependencies } from "./recovery-rules.ts";
import { RecoveryTable } from "./recovery-table.tsx";

const log = createLogger("RecoveryPage");

type Confirm = { kind: "one"; entry: PendingSession } | { kind: "all" } | { kind: "selected"; ids: string[] } | null;

export function RecoveryPage({ dependencies }: { dependencies?: RecoveryDependencies } = {}) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const deps = useMemo(() => dependencies ?? defaultRecoveryDependencies(() => useUploadRecoveryStore.getState()), [dependencies]);
  const entries = useUploadRecoveryStore((state) => state.pendingSessions);
  const listed = useMemo(() => listedRecoveryEntries(entries), [entries]);
  const [progress, setProgress] = useState<Record<string, number>>({});
  const [confirm, setConfirm] = useState<Confirm>(null);
  const busy = Object.keys(progress).length > 0;

  // Entries also arrive while the page is open (the start-up salvage adopts leftover files), so
  // each one is measured once per visit when it appears, not only those present at mount.
  const probed = useRef(new Set<string>());
  useEffect(() => {
    void probeNativeEntries(deps, probed.current);
  }, [deps, entries]);

  const goDashboardIfEmpty = () => {
    if (listedRecoveryEntries(useUploadRecoveryStore.getState().pendingSessions).length === 0) void navigate({ to: "/dashboard" });
  };
  const setPercent = (id: string, percent: number | null) =>
    setProgress((current) => {
      const next = { ...current };
      if (percent === null) delete next[id];
      else next[id] = percent;
      return next;
    });

  const recover = async (entry: PendingSession) => {
    setPercent(entry.recoveryId, 0);
    try {
      const outcome = await recoverEntry(entry, useAuthStore.getState().user?.id ?? null, deps, (done, total) => setPercent(entry.recoveryId, Math.round((done / Math.max(1, total)) * 100)));
      if (outcome === "signed-out") toast.error(t("toast.sessionExpired"));
      else if (outcome === "missing") toast.error(t("toast.cachedDataNotFound"));
      else if (outcome === "queued") toast.success(t("toast.uploadingInBackground"));
      else {
        useSessionStore.getState().reset();
        toast.success(t("toast.recoveredSessionUploaded", { title: entry.title }));
      }
      if (outcome === "queued" || outcome === "uploaded") goDashboardIfEmpty();
    } catch (error) {
      log.warn(recoverEntryFailure(entry), error);
      toast.error(t("toast.recoveredSessionUploadFailed", { title: entry.title }));
    } finally {
      setPercent(entry.recoveryId, null);
    }
  };

  const discard = async (ids: readonly string[]) => {
    for (const id of ids) {
      const entry = useUploadRecoveryStore.getState().pendingSessions.find((item) => item.recoveryId === id);
      if (entry) await discardEntry(entry, deps);
    }
  };

  const confirmDiscard = async () => {
    const asked = confirm;
    setConfirm(null);
    if (!asked) return;
    if (asked.kind === "one") {
      await discard([asked.entry.recoveryId]);
      toast.success(t("toast.recoverySessionDiscarded"));
      goDashboardIfEmpty();
    } else {
      await discard(asked.kind === "all" ? listed.map((entry) => entry.recoveryId) : asked.ids);
      toast.success(asked.kind === "all" ? t("toast.recoveryAllDiscarded") : t("toast.recoverySessionDiscarded"));
      if (asked.kind === "all") void navigate({ to: "/dashboard" });
      else goDashboardIfEmpty();
    }
  };

  return (
    <div className="mx-auto flex w-full max-w-5xl flex-col gap-4 p-6">
      <RecoveryTable
        entries={listed}
        progress={progress}
        busy={busy}
        onRecover={(entry) => void recover(entry)}
        onRecoverMany={(ids) => {
          for (const entry of listed) if (ids.includes(entry.recoveryId)) void recover(entry);
        }}
        onDiscard={(entry) => setConfirm({ kind: "one", entry })}
        onDiscardMany={(ids) => setConfirm({ kind: "selected", ids })}
        onDiscardAll={() => setConfirm({ kind: "all" })}
      />
      <ConfirmDialog
        open={confirm !== null}
        onOpenChange={(open) => !open && setConfirm(null)}
        title={confirm?.kind === "all" ? t("recovery.discardAllTitle") : confirm?.kind === "selected" ? t("recovery.discardSelectedTitle") : t("recovery.discardConfirmTitle")}
        description={confirm?.kind === "one" ? t("recovery.discardConfirmMessage") : t("recovery.discardAllMessage")}
        confirmLabel={t("recovery.confirmYes")}
        cancelLabel={t("recovery.confirmNo")}
        confirmVariant="destructive"
        onConfirm={() => void confirmDiscard()}
      />
    </div>
  );
}

const recoverEntryFailure = (entry: PendingSession) => (entry.nativeRecordingId ? "Could not queue recovered recording" : "Failed to upload recovered session");
