import { LayoutGridIcon, ListIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, cn, Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";

export type ListView = "list" | "grid";

export function ViewToggle({ view, onChange, className, ...rest }: { view: ListView; onChange: (view: ListView) => void; className?: string; "data-tour"?: string }) {
  const { t } = useTranslation();
  const options = [
    { value: "grid" as const, label: t("dashboard.gridView"), Icon: LayoutGridIcon },
    { value: "list" as const, label: t("dashboard.listView"), Icon: ListIcon },
  ];
  return (
    <div className={cn("flex items-center gap-1 rounded-md border border-border p-0.5", className)} data-tour={rest["data-tour"]}>
      {options.map(({ value, label, Icon }) => (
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
              <Icon aria-hidden />
            </Button>
          </TooltipTrigger>
          <TooltipContent>{label}</TooltipContent>
        </Tooltip>
      ))}
    </div>
  );
}
