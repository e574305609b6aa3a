// The podium page's dialogs: takeover, end session, discard, recording saved, and the notice
// after a recording ended elsewhere or was taken over.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import type { PodiumRecord } from "../../app/records/podium.ts";
import { ConfirmDialog, Input, Label } from "../../app/ui/index.ts";
import { elapsedSince, formatSince } from "../api/index.ts";
import type { useRecordingLifecycle } from "../lifecycle/use-recording-lifecycle.ts";

type Lifecycle = ReturnType<typeof useRecordingLifecycle>;

export interface WatchdogNotice {
  title: string;
  body: string;
}

export interface PodiumDialogsProps {
  lifecycle: Lifecycle;
  podium: PodiumRecord | null;
  now: number;
  loadingMessage: string | null;
  notice: WatchdogNotice | null;
  onNoticeClose: () => void;
  onGoToDashboard: () => void;
}

/** The takeover needs the podium's name typed (trimmed, any case) when it has one. */
export const takeoverNameMatches = (typed: string, name: string | null): boolean => !name?.trim() || typed.trim().toLowerCase() === name.trim().toLowerCase();

export function PodiumDialogs({ lifecycle, podium, now, loadingMessage, notice, onNoticeClose, onGoToDashboard }: PodiumDialogsProps) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState("");
  const busy = lifecycle.recordingToggleBusy;
  useEffect(() => {
    if (lifecycle.takeoverOpen) setTyped("");
  }, [lifecycle.takeoverOpen]);

  const name = podium?.name?.trim() ? podium.name : null;
  const started = elapsedSince(podium?.activeSession?.startedAt ?? podium?.recordingStartedAt, now);

  return (
    <>
      <ConfirmDialog
        open={lifecycle.takeoverOpen}
        onOpenChange={lifecycle.setTakeoverOpen}
        title={t("podium.confirmations.preemptTitle")}
        description={t("podium.confirmations.preemptDescription", { name: name ?? t("podium.confirmations.preemptThisDevice") })}
        loading={busy}
        loadingLabel={loadingMessage ?? undefined}
        confirmLabel={t("podium.confirmations.preemptConfirm")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        confirmDisabled={!takeoverNameMatches(typed, name)}
        onConfirm={() => void lifecycle.handleConfirmPreempt()}
      >
        <div className="flex flex-col gap-3">
          {started !== null && (
            <p className="text-sm text-muted-foreground">
              {t("podium.cameraList.status.recording")} · {t("podium.cameraList.recordingSince", { duration: formatSince(started) })}
            </p>
          )}
          {name && (
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="podium-takeover-name">{t("podium.confirmations.preemptTypePrompt", { name })}</Label>
              <Input id="podium-takeover-name" value={typed} autoComplete="off" disabled={busy} onChange={(event) => setTyped(event.target.value)} />
            </div>
          )}
        </div>
      </ConfirmDialog>
      <ConfirmDialog
        open={lifecycle.endSessionOpen}
        onOpenChange={lifecycle.setEndSessionOpen}
        title={t("podium.confirmations.endSessionTitle")}
        description={t("podium.confirmations.endSession")}
        loading={busy}
        confirmLabel={t("podium.confirmations.endSessionConfirm")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        onConfirm={() => void lifecycle.handleConfirmEndSession()}
      />
      <ConfirmDialog
        open={lifecycle.discardOpen}
        onOpenChange={lifecycle.setDiscardOpen}
        title={t("podium.confirmations.discardRecordingTitle")}
        description={t("podium.confirmations.discardRecording")}
        loading={busy}
        confirmLabel={t("podium.confirmations.discardRecordingConfirm")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        onConfirm={() => void lifecycle.handleConfirmDiscard()}
      />
      <ConfirmDialog
        open={lifecycle.processingOpen}
        onOpenChange={lifecycle.setProcessingOpen}
        title={t("podium.processingDialog.title")}
        description={t("podium.processingDialog.body")}
        cancelLabel={null}
        confirmLabel={t("nav.goToDashboard")}
        onConfirm={onGoToDashboard}
      />
      <ConfirmDialog
        open={notice !== null}
        onOpenChange={(open) => !open && onNoticeClose()}
        title={notice?.title ?? ""}
        description={notice?.body}
        cancelLabel={null}
        confirmLabel={t("common.ok")}
        onConfirm={onNoticeClose}
      />
    </>
  );
}
