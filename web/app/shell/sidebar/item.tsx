// What the sidebar's parts share: the tooltip that names an icon-only control, and the look of a
// navigation row.
import type { ReactNode } from "react";
import { cn } from "../../ui/cn.ts";
import { Tooltip, TooltipContent, TooltipTrigger } from "../../ui/tooltip.tsx";

export function WithTooltip({ label, children, show = true }: { label: string; children: ReactNode; show?: boolean }) {
  if (!show) return <>{children}</>;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="right" sideOffset={8}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

export const itemClass = (active: boolean, expanded: boolean) =>
  cn(
    "flex h-11 w-full items-center gap-3 rounded-lg px-3 text-sm font-medium transition-colors hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring",
    active && "bg-primary/10 font-semibold text-primary",
    !expanded && "justify-center px-0",
  );
