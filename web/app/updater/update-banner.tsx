// The banner that offers a newer version in the main window: a few seconds after start it asks
// the host, then lets the user install (the application restarts) or dismiss it until the next
// load. It refuses to install while a recording runs.
import { CircleAlertIcon, DownloadIcon, XIcon } from "lucide-react";
import { useCallback, useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { createLogger } from "../core/logger.ts";
import { currentWindowLabel } from "../desktop/index.ts";
import { announce } from "../feedback/index.ts";
import { useRecordingActivityStore } from "../services/recording-activity.ts";
import { Button } from "../ui/button.tsx";
import { focusMainContent } from "../ui/focus.ts";
import { Spinner } from "../ui/marks.tsx";
import { milestoneToAnnounce, percentOf, type DownloadProgress } from "./update-progress.ts";
import { checkForUpdate, installUpdate, type AvailableUpdate } from "./updater.ts";

const log = createLogger("UpdateBanner");

/** How long after the banner mounts it asks for an update. */
export const UPDATE_CHECK_DELAY_MS = 5_000;

type Phase = "idle" | "downloading" | "failed";

function useAvailableUpdate(): AvailableUpdate | null {
  const { t } = useTranslation();
  const [update, setUpdate] = useState<AvailableUpdate | null>(null);
  useEffect(() => {
    let mounted = true;
    const timer = setTimeout(() => {
      // Pop-out windows never offer updates; a browser has no label and answers no update.
      const label = currentWindowLabel();
      if (label !== null && label !== "main") return;
      void checkForUpdate().then((found) => {
        if (!mounted || !found) return;
        setUpdate(found);
        announce(t("update.availableVersion", { version: found.version }), "polite");
      });
    }, UPDATE_CHECK_DELAY_MS);
    return () => {
      mounted = false;
      clearTimeout(timer);
    };
  }, [t]);
  return update;
}

function DownloadBar({ progress }: { progress: DownloadProgress | null }) {
  const { t } = useTranslation();
  const percent = progress ? percentOf(progress) : null;
  return (
    <div className="flex items-center gap-3">
      <Spinner className="size-4" />
      <div
        role="progressbar"
        data-slot="update-progress"
        aria-label={t("update.installing")}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent ?? undefined}
        aria-valuetext={percent === null ? t("update.preparing") : t("update.progress", { percent })}
        className="relative h-2 min-w-0 flex-1 overflow-hidden rounded-full bg-muted"
      >
        {percent === null ? (
          <div className="absolute inset-y-0 w-1/3 animate-pulse rounded-full bg-primary/60" />
        ) : (
          <div className="h-full rounded-full bg-primary transition-[width] motion-reduce:transition-none" style={{ width: `${percent}%` }} />
        )}
      </div>
      {percent !== null && <span className="w-10 shrink-0 text-right text-xs tabular-nums text-muted-foreground">{t("update.percent", { percent })}</span>}
    </div>
  );
}

export function UpdateBanner() {
  const { t } = useTranslation();
  const update = useAvailableUpdate();
  const recording = useRecordingActivityStore((state) => state.isActive);
  const [dismissed, setDismissed] = useState(false);
  const [phase, setPhase] = useState<Phase>("idle");
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const announced = useRef(new Set<number>());
  const phaseRef = useRef<Phase>("idle");
  phaseRef.current = phase;
  const headingId = useId();
  const noteId = useId();

  const onProgress = useCallback(
    (event: DownloadProgress) => {
      setProgress(event);
      const milestone = milestoneToAnnounce(percentOf(event), announced.current);
      if (milestone !== null) announce(t("update.progress", { percent: milestone }), "polite");
    },
    [t],
  );

  const install = useCallback(async () => {
    if (!update || phaseRef.current === "downloading" || useRecordingActivityStore.getState().isActive) return;
    phaseRef.current = "downloading";
    setPhase("downloading");
    setProgress(null);
    announced.current = new Set();
    announce(t("update.installingWillRestart"), "assertive");
    try {
      await installUpdate(onProgress);
    } catch (error) {
      log.warn("Update installation failed", error);
      setPhase("failed");
      announce(t("update.failed"), "assertive");
    }
  }, [update, onProgress, t]);

  const dismiss = useCallback(() => {
    if (phaseRef.current === "downloading") return;
    setDismissed(true);
    focusMainContent();
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.stopPropagation();
    dismiss();
  };

  if (!update || dismissed) return null;
  const downloading = phase === "downloading";
  const showRecordingNote = recording && !downloading;
  const inert = recording || downloading;

  return (
    <section
      aria-labelledby={headingId}
      data-slot="update-banner"
      onKeyDown={onKeyDown}
      className="fixed inset-x-0 bottom-0 z-50 border-t border-border bg-card p-4 text-card-foreground shadow-lg md:inset-x-auto md:right-4 md:bottom-4 md:w-96 md:rounded-xl md:border"
    >
      <div className="flex items-start gap-3">
        <DownloadIcon aria-hidden className="mt-0.5 size-5 shrink-0 text-primary" />
        <div className="min-w-0 flex-1">
          <h2 id={headingId} className="text-sm font-semibold">
            {t("update.availableVersion", { version: update.version })}
          </h2>
          {update.notes !== "" && <p className="mt-1 line-clamp-2 text-sm whitespace-pre-line text-muted-foreground">{update.notes}</p>}
        </div>
        <Button
          variant="ghost"
          size="icon-sm"
          className="-mt-2 -mr-2 rounded-full"
          aria-label={t("update.dismiss")}
          aria-disabled={downloading || undefined}
          onClick={dismiss}
        >
          <XIcon aria-hidden className="size-4" />
        </Button>
      </div>
      <div className="mt-3 flex flex-col gap-3">
        {downloading && <DownloadBar progress={progress} />}
        {phase === "failed" && (
          <p className="flex items-center gap-2 text-sm text-destructive">
            <CircleAlertIcon aria-hidden className="size-4 shrink-0" />
            {t("update.failed")}
          </p>
        )}
        {showRecordingNote && (
          <p id={noteId} className="text-sm text-muted-foreground">
            {t("update.recordingInProgress")}
          </p>
        )}
        <Button
          size="sm"
          className="self-end"
          aria-disabled={inert || undefined}
          aria-describedby={showRecordingNote ? noteId : undefined}
          onClick={() => void install()}
        >
          {downloading ? t("update.installing") : phase === "failed" ? t("update.retry") : t("update.install")}
        </Button>
      </div>
    </section>
  );
}
