import { CheckIcon, ChevronLeftIcon, ChevronRightIcon, HistoryIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button } from "../ui/button.tsx";
import { cn } from "../ui/cn.ts";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuTrigger } from "../ui/dropdown-menu.tsx";

export interface HistoryButtonsProps {
  canGoBack: boolean;
  canGoForward: boolean;
  entries: readonly { label: string }[];
  currentIndex: number;
  onBack(): void;
  onForward(): void;
  onJump(index: number): void;
}

export function HistoryButtons({ canGoBack, canGoForward, entries, currentIndex, onBack, onForward, onJump }: HistoryButtonsProps) {
  const { t } = useTranslation();
  const newestFirst = entries.map((entry, index) => ({ ...entry, index })).reverse();
  return (
    <div className="flex items-center gap-0.5">
      <Button variant="ghost" size="icon-sm" className="size-8" aria-label={t("titleBar.back")} disabled={!canGoBack} onClick={onBack}>
        <ChevronLeftIcon aria-hidden className="size-4" />
      </Button>
      <Button variant="ghost" size="icon-sm" className="size-8" aria-label={t("titleBar.forward")} disabled={!canGoForward} onClick={onForward}>
        <ChevronRightIcon aria-hidden className="size-4" />
      </Button>
      <DropdownMenu>
        <DropdownMenuTrigger asChild disabled={entries.length === 0}>
          <Button variant="ghost" size="icon-sm" className="size-8" aria-label={t("titleBar.history")} disabled={entries.length === 0}>
            <HistoryIcon aria-hidden className="size-4" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" className="w-64">
          <DropdownMenuLabel>{t("titleBar.recentlyVisited")}</DropdownMenuLabel>
          {newestFirst.map(({ label, index }) => {
            const current = index === currentIndex;
            return (
              <DropdownMenuItem key={index} aria-current={current ? "page" : undefined} className={cn(current && "font-semibold")} onSelect={() => onJump(index)}>
                {current ? <CheckIcon aria-hidden className="size-4" /> : <span aria-hidden className="size-4" />}
                <span className="truncate">{label}</span>
              </DropdownMenuItem>
            );
          })}
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}
