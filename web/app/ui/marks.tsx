// Small presentational components: placeholder, icon tile, spinner and the product mark.
import type { ComponentProps, ReactNode } from "react";
import { cn } from "./cn.ts";

export function Skeleton({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="skeleton" className={cn("animate-pulse rounded-md bg-muted", className)} {...props} />;
}

export function IconTile({ children, hideBelowXs = false, className }: { children: ReactNode; hideBelowXs?: boolean; className?: string }) {
  return (
    <div
      data-slot="icon-tile"
      className={cn(
        "flex shrink-0 items-center justify-center self-start rounded-xl bg-secondary p-3 text-secondary-foreground [&_svg:not([class*='size-'])]:size-5",
        hideBelowXs && "max-xs:hidden",
        className,
      )}
    >
      {children}
    </div>
  );
}

export function Spinner({ className }: { className?: string }) {
  return (
    <svg
      data-slot="spinner"
      aria-hidden="true"
      viewBox="0 0 24 24"
      fill="none"
      className={cn("size-12 animate-spin text-primary", className)}
    >
      <circle cx="12" cy="12" r="10" stroke="currentColor" strokeOpacity="0.25" strokeWidth="3" />
      <path d="M22 12a10 10 0 0 0-10-10" stroke="currentColor" strokeWidth="3" strokeLinecap="round" />
    </svg>
  );
}

/** The product mark in the current text colour; exposed as an image only when labelled. */
export function ProductLogo({ label, className }: { label?: string; className?: string }) {
  const a11y = label ? { role: "img", "aria-label": label } : { "aria-hidden": true as const };
  return (
    <svg data-slot="product-logo" viewBox="0 0 56 56" fill="currentColor" className={cn("size-14", className)} {...a11y}>
      <path d="M8 10h10.5L28 36.5 37.5 10H48L33.2 46h-10.4L8 10Z" />
      <path d="M24 10h8l-4 11.5L24 10Z" opacity="0.55" />
    </svg>
  );
}
