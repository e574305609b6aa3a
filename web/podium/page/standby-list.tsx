// The podiums of the organisation as a list of radio rows; blocked podiums cannot be chosen.
import { useTranslation } from "react-i18next";
import type { PodiumRecord } from "../../app/records/podium.ts";
import { cn } from "../../app/ui/index.ts";
import { elapsedSince, formatSince, isPodiumBusy, podiumBlocker, podiumStatusKey } from "../api/index.ts";

export interface StandbyListProps {
  podiums: readonly PodiumRecord[];
  selectedId: string | null;
  now: number;
  onSelect: (podium: PodiumRecord) => void;
}

export function StandbyList({ podiums, selectedId, now, onSelect }: StandbyListProps) {
  const { t } = useTranslation();
  return (
    <div role="radiogroup" aria-label={t("podium.cameraList.label")} className="flex flex-col gap-2">
      {podiums.map((podium, index) => {
        const blocked = podiumBlocker(podium) !== null;
        const busy = isPodiumBusy(podium);
        const selected = podium.id === selectedId;
        const elapsed = busy ? elapsedSince(podium.activeSession?.startedAt ?? podium.recordingStartedAt, now) : null;
        const choose = () => {
          if (!blocked) onSelect(podium);
        };
        const focusable = selected || (selectedId === null && index === podiums.findIndex((item) => podiumBlocker(item) === null));
        return (
          <div
            key={podium.id}
            role="radio"
            aria-checked={selected}
            aria-disabled={blocked || undefined}
            tabIndex={focusable ? 0 : -1}
            data-podium-id={podium.id}
            onClick={choose}
            onKeyDown={(event) => {
              if (event.key === "Enter" || event.key === " ") {
                event.preventDefault();
                choose();
              } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
                event.preventDefault();
                const rows = [...(event.currentTarget.parentElement?.querySelectorAll<HTMLElement>("[role=radio]") ?? [])];
                const at = rows.indexOf(event.currentTarget);
                rows[(at + (event.key === "ArrowDown" ? 1 : rows.length - 1)) % rows.length]?.focus();
              }
            }}
            className={cn(
              "flex items-center gap-3 rounded-lg border border-border bg-card px-4 py-3 outline-none focus-visible:ring-2 focus-visible:ring-ring",
              selected && "border-primary",
              blocked ? "cursor-not-allowed opacity-70" : "cursor-pointer hover:bg-accent",
            )}
          >
            <span aria-hidden className={cn("flex size-4 shrink-0 items-center justify-center rounded-full border-2", selected ? "border-primary" : "border-muted-foreground")}>
              {selected && <span className="size-2 rounded-full bg-primary" />}
            </span>
            <span className="min-w-0 flex-1">
              <span className="block truncate font-medium">{podium.name || podium.id}</span>
              {podium.activeSession?.isMine && <span className="block text-xs text-primary">{t("podium.cameraList.yourSession")}</span>}
              {elapsed !== null && <span className="block text-xs text-muted-foreground">{t("podium.cameraList.recordingSince", { duration: formatSince(elapsed) })}</span>}
            </span>
            <span className="flex items-center gap-2 text-sm">
              <span aria-hidden className={cn("size-2.5 rounded-full", blocked ? "bg-status-error" : busy ? "bg-status-warning" : "bg-status-success")} />
              {t(podiumStatusKey(podium))}
            </span>
          </div>
        );
      })}
    </div>
  );
}
