import { Slot } from "@radix-ui/react-slot";
import * as TooltipPrimitive from "@radix-ui/react-tooltip";
import type { ComponentProps } from "react";
import { cn } from "./cn.ts";

export function TooltipProvider({ delayDuration = 300, ...props }: ComponentProps<typeof TooltipPrimitive.Provider>) {
  return <TooltipPrimitive.Provider data-slot="tooltip-provider" delayDuration={delayDuration} {...props} />;
}

export function Tooltip(props: ComponentProps<typeof TooltipPrimitive.Root>) {
  return <TooltipPrimitive.Root data-slot="tooltip" {...props} />;
}

/**
 * Controls carry their own accessible names, so the trigger is never described by the tooltip
 * (screen readers would read the name twice). The primitive always adds the tooltip's id, so the
 * element it renders drops it again.
 */
export function TooltipTrigger({ asChild = false, children, ...props }: ComponentProps<typeof TooltipPrimitive.Trigger>) {
  return (
    <TooltipPrimitive.Trigger data-slot="tooltip-trigger" asChild {...props}>
      <WithoutTooltipDescription asChild={asChild}>{children}</WithoutTooltipDescription>
    </TooltipPrimitive.Trigger>
  );
}

function WithoutTooltipDescription({ asChild, "aria-describedby": _tooltipId, ...props }: ComponentProps<"button"> & { asChild: boolean }) {
  const Element = asChild ? Slot : "button";
  return <Element {...props} />;
}

export function TooltipContent({ className, sideOffset = 0, children, ...props }: ComponentProps<typeof TooltipPrimitive.Content>) {
  return (
    <TooltipPrimitive.Portal>
      <TooltipPrimitive.Content
        data-slot="tooltip-content"
        sideOffset={sideOffset}
        aria-hidden
        className={cn(
          "z-50 w-fit max-w-xs rounded-md bg-foreground px-3 py-1.5 text-xs text-background shadow-md",
          className,
        )}
        {...props}
      >
        {children}
      </TooltipPrimitive.Content>
    </TooltipPrimitive.Portal>
  );
}
