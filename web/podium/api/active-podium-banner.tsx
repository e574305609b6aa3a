// The banner above the dashboard while the instructor has a podium recording running.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../app/ui/index.ts";
import { elapsedSince, formatSince, type ActivePodiumSession } from "./podium-records.ts";

export const SINCE_REFRESH_MS = 30_000;

/** The current time, refreshed every 30 s while mounted. */
export function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), SINCE_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export interface ActivePodiumBannerProps {
  session: ActivePodiumSession;
  onView: () => void;
  onStop: () => void;
}

export function ActivePodiumBanner({ session, onView, onStop }: ActivePodiumBannerProps) {
  const { t } = useTranslation();
  const now = useMinuteClock();
  const elapsed = elapsedSince(session.startedAt, now);
  const parts = [session.podium.name || t("podium.banner.unnamedPodium"), t(`podium.cameraList.status.${session.status}`)];
  if (elapsed !== null) parts.push(t("podium.cameraList.recordingSince", { duration: formatSince(elapsed) }));
  return (
    <section
      aria-label={t("podium.banner.activeTitle")}
      data-testid="podium-banner"
      className="flex flex-wrap items-center gap-3 rounded-xl border border-status-warning-border bg-status-warning-subtle px-4 py-3"
    >
      <span aria-hidden className={`size-2.5 shrink-0 rounded-full bg-recording-active ${session.status === "recording" ? "motion-safe:animate-pulse" : ""}`} />
      <div className="min-w-56 flex-1">
        <p className="font-semibold">{t("podium.banner.activeTitle")}</p>
        <p className="text-sm text-muted-foreground">{parts.join(" · ")}</p>
      </div>
      <div className="flex gap-2">
        <Button variant="outline" size="sm" onClick={onView}>
          {t("podium.banner.view")}
        </Button>
        <Button variant="destructive" size="sm" onClick={onStop}>
          {t("podium.banner.stop")}
        </Button>
      </div>
    </section>
  );
}
