// A vertical slider over 0..1: pressing and dragging sets the value from the pointer's height,
// the arrow, page and Home/End keys step it; it reads as a slider from 0 to 100.
import { useRef, type KeyboardEvent, type PointerEvent } from "react";
import { cn } from "./cn.ts";
import { focusRing } from "./styles.ts";

export interface VerticalSliderProps {
  value: number;
  onValueChange(value: number): void;
  label: string;
  valueText: string;
  className?: string;
}

const clamp = (value: number) => Math.min(1, Math.max(0, value));

/** The value a key gives, or null for a key the slider leaves alone. */
export function sliderKeyValue(key: string, value: number): number | null {
  const steps: Record<string, number> = { ArrowUp: 0.05, ArrowRight: 0.05, ArrowDown: -0.05, ArrowLeft: -0.05, PageUp: 0.1, PageDown: -0.1 };
  if (key === "Home") return 0;
  if (key === "End") return 1;
  const step = steps[key];
  return step === undefined ? null : clamp(Math.round((value + step) * 100) / 100);
}

export function VerticalSlider({ value, onValueChange, label, valueText, className }: VerticalSliderProps) {
  const track = useRef<HTMLDivElement>(null);
  const fromPointer = (event: PointerEvent) => {
    const box = track.current?.getBoundingClientRect();
    if (!box || box.height === 0) return;
    onValueChange(clamp(1 - (event.clientY - box.top) / box.height));
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const next = sliderKeyValue(event.key, value);
    if (next === null) return;
    event.preventDefault();
    onValueChange(next);
  };
  const percent = Math.round(clamp(value) * 100);
  return (
    <div
      data-slot="vertical-slider"
      role="slider"
      tabIndex={0}
      aria-label={label}
      aria-orientation="vertical"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      aria-valuetext={valueText}
      className={cn("relative flex h-28 w-6 cursor-pointer touch-none justify-center rounded-md", focusRing, className)}
      onKeyDown={onKeyDown}
      onPointerDown={(event) => {
        event.currentTarget.setPointerCapture?.(event.pointerId);
        fromPointer(event);
      }}
      onPointerMove={(event) => {
        if (event.currentTarget.hasPointerCapture?.(event.pointerId)) fromPointer(event);
      }}
    >
      <div ref={track} data-slot="vertical-slider-track" className="relative h-full w-1.5 overflow-hidden rounded-full bg-muted">
        <div data-slot="vertical-slider-range" className="absolute inset-x-0 bottom-0 bg-primary" style={{ height: `${percent}%` }} />
      </div>
      <div
        data-slot="vertical-slider-thumb"
        className="pointer-events-none absolute size-3.5 -translate-y-1/2 rounded-full border-2 border-primary bg-card shadow-sm"
        style={{ top: `${100 - percent}%` }}
      />
    </div>
  );
}
