// The dashboard's three action cards in a menu bar: Record, Upload, New folder. Arrow keys move
// between them.
import { FolderPlusIcon, MicIcon, UploadIcon, type LucideIcon } from "lucide-react";
import { memo, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";

interface Card {
  label: string;
  sub: string;
  tooltip: string;
  tour: string;
  Icon: LucideIcon;
  run: () => void;
}

// Memoised: the dashboard re-renders on every key typed in its search.
export const ActionCards = memo(function ActionCards({ onRecord, onUpload, onNewFolder }: { onRecord: () => void; onUpload: () => void; onNewFolder: () => void }) {
  const { t } = useTranslation();
  const bar = useRef<HTMLDivElement>(null);
  const [active, setActive] = useState(0);
  const cards: Card[] = [
    { label: t("dashboard.record"), sub: t("dashboard.recordSub"), tooltip: t("dashboard.recordTooltip"), tour: "record-button", Icon: MicIcon, run: onRecord },
    { label: t("dashboard.upload"), sub: t("dashboard.uploadSub"), tooltip: t("dashboard.uploadTooltip"), tour: "upload-button", Icon: UploadIcon, run: onUpload },
    { label: t("dashboard.newFolder"), sub: t("dashboard.newFolderSub"), tooltip: t("dashboard.newFolderTooltip"), tour: "new-folder-button", Icon: FolderPlusIcon, run: onNewFolder },
  ];

  const onKeyDown = (event: KeyboardEvent) => {
    const items = [...(bar.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (at < 0) return;
    const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
    const to = event.key === "Home" ? 0 : event.key === "End" ? items.length - 1 : step === undefined ? -1 : (at + step + items.length) % items.length;
    if (to < 0) return;
    event.preventDefault();
    items[to]?.focus();
  };

  return (
    <div ref={bar} role="menubar" aria-label={t("dashboard.actions")} onKeyDown={onKeyDown} className="grid grid-cols-1 gap-3 min-[451px]:grid-cols-3">
      {cards.map((card, index) => (
        <Tooltip key={card.tour}>
          <TooltipTrigger asChild>
            <button
              type="button"
              role="menuitem"
              tabIndex={index === active ? 0 : -1}
              onFocus={() => setActive(index)}
              data-tour={card.tour}
              onClick={card.run}
              className="flex items-center gap-3 rounded-xl border border-border bg-card p-4 text-left shadow-xs transition-shadow hover:shadow-md focus-visible:outline-2 focus-visible:outline-ring"
            >
              <span aria-hidden className="inline-flex size-10 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary">
                <card.Icon className="size-5" />
              </span>
              <span className="flex min-w-0 flex-col">
                <span className="font-semibold">{card.label}</span>
                <span className="truncate text-sm text-muted-foreground">{card.sub}</span>
              </span>
            </button>
          </TooltipTrigger>
          <TooltipContent>{card.tooltip}</TooltipContent>
        </Tooltip>
      ))}
    </div>
  );
});
