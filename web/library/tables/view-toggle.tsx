import { LayoutGridIcon, ListIcon } from "lucide-react";
import { memo } from "react";
import { useRowTexts } from "./row-texts.ts";
import { Button, cn, Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";

export type ListView = "list" | "grid";

// Made once, and the toggle memoised: every section of a page re-renders on each key of its search.
const ICONS = { grid: <LayoutGridIcon aria-hidden />, list: <ListIcon aria-hidden /> };

export const ViewToggle = memo(function ViewToggle({ view, onChange, className, ...rest }: { view: ListView; onChange: (view: ListView) => void; className?: string; "data-tour"?: string }) {
  const t = useRowTexts();
  const options = [
    { value: "grid" as const, label: t("dashboard.gridView") },
    { value: "list" as const, label: t("dashboard.listView") },
  ];
  return (
    <div className={cn("flex items-center gap-1 rounded-md border border-border p-0.5", className)} data-tour={rest["data-tour"]}>
      {options.map(({ value, label }) => (
        <Tooltip key={value}>
          <TooltipTrigger asChild>
            <Button
              type="button"
              variant={view === value ? "secondary" : "ghost"}
              size="icon-sm"
              className="size-8"
              aria-label={label}
              aria-pressed={view === value}
              onClick={() => onChange(value)}
            >
              {ICONS[value]}
            </Button>
          </TooltipTrigger>
          <TooltipContent>{label}</TooltipContent>
        </Tooltip>
      ))}
    </div>
  );
});
