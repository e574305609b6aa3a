import { cn } from "./cn.ts";

export interface ProgressBarProps {
  /** 0–100; null shows a bar that waits without a value. */
  value: number | null;
  /** The bar's spoken value (aria-valuetext). */
  valueText?: string;
  label?: string;
  className?: string;
}

/** A horizontal progress bar with its value for assistive technology. */
export function ProgressBar({ value, valueText, label, className }: ProgressBarProps) {
  const clamped = value === null ? null : Math.max(0, Math.min(100, value));
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={clamped ?? undefined}
      aria-valuetext={valueText}
      data-slot="progress-bar"
      className={cn("h-2 w-full overflow-hidden rounded-full bg-muted", className)}
    >
      <div
        className={cn("h-full rounded-full bg-primary transition-[width] motion-reduce:transition-none", clamped === null && "w-1/3 opacity-50 motion-safe:animate-pulse")}
        style={clamped === null ? undefined : { width: `${clamped}%` }}
      />
    </div>
  );
}
