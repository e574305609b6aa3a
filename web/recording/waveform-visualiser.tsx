// The level visualiser of the recording pages: mirrored frequency bars of an analyser, fading
// to a flat line while muted or without an analyser.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";

const DEFAULT_DARK = "255, 255, 255";
const DEFAULT_LIGHT = "45, 36, 56";
const GAIN_STEP = 0.12;
const GAIN_SNAP = 0.001;
const SILENT_GAIN = 0.01;
const BAR_GAP = 3;
const MIN_LEVEL = 0.08;
/** The user-timing name of each frame's draw; read by the recording pages' benchmark. */
export const VISUALISER_DRAW_MEASURE = "recording-visualiser-draw";

/** Bins drawn on each side of the centre. */
export function visualiserBarCount(bins: number, width: number): number {
  return Math.max(4, Math.min(Math.min(Math.floor(bins / 2), 40), Math.floor(width / 14)));
}

/** The gain one frame later, moving towards 1 (or 0 when muted). */
export function nextGain(gain: number, muted: boolean): number {
  const target = muted ? 0 : 1;
  const next = gain + (target - gain) * GAIN_STEP;
  return Math.abs(target - next) < GAIN_SNAP ? target : next;
}

/** The colour's "r, g, b" from the theme when none is given. */
export function visualiserColour(root: HTMLElement = document.documentElement): string {
  const dark = root.classList.contains("dark");
  const value = getComputedStyle(root).getPropertyValue(dark ? "--visualiser-colour-dark" : "--visualiser-colour-light").trim();
  return value || (dark ? DEFAULT_DARK : DEFAULT_LIGHT);
}

type Context = Pick<CanvasRenderingContext2D, "clearRect" | "fillRect" | "beginPath" | "roundRect" | "fill"> & { fillStyle: unknown; globalAlpha: number };

/** Whether a frame at this gain shows only the baseline. */
const isBaseline = (levels: Uint8Array | null, gain: number) => !levels || gain < SILENT_GAIN;

/** One frame: a baseline while silent, else 2n mirrored bars. */
export function drawVisualiserFrame(context: Context, width: number, height: number, colour: string, levels: Uint8Array | null, gain: number): void {
  context.clearRect(0, 0, width, height);
  context.globalAlpha = 1;
  if (isBaseline(levels, gain)) {
    context.fillStyle = `rgba(${colour}, 0.15)`;
    context.fillRect(0, height / 2 - 1, width, 2);
    return;
  }
  const n = visualiserBarCount(levels!.length, width);
  const order = [...Array.from({ length: n }, (_, index) => n - 1 - index), ...Array.from({ length: n }, (_, index) => index)];
  const barWidth = Math.max(1, (width - BAR_GAP * (order.length - 1)) / order.length);
  const radius = Math.min(barWidth / 2, 4);
  order.forEach((bin, slot) => {
    const value = ((levels![bin] ?? 0) / 255) * gain;
    if (value < MIN_LEVEL) return;
    const barHeight = value * height * 0.9;
    context.fillStyle = `rgba(${colour}, ${0.4 + 0.6 * value})`;
    context.beginPath();
    context.roundRect(slot * (barWidth + BAR_GAP), (height - barHeight) / 2, barWidth, barHeight, [radius, radius, 0, 0]);
    context.fill();
  });
}

/**
 * Draws frames, leaving the canvas alone while a silent meter would only draw the baseline it
 * already shows: an idle page's meters then cost nothing per frame.
 */
export class VisualiserPainter {
  private shownBaseline: string | null = null;

  /** The canvas was cleared behind the painter's back. */
  forget(): void {
    this.shownBaseline = null;
  }

  /** Answers whether anything was drawn. */
  paint(context: Context, width: number, height: number, colour: string, levels: Uint8Array | null, gain: number): boolean {
    if (isBaseline(levels, gain)) {
      const key = `${width}x${height} ${colour}`;
      if (key === this.shownBaseline) return false;
      this.shownBaseline = key;
    } else this.shownBaseline = null;
    drawVisualiserFrame(context, width, height, colour, levels, gain);
    return true;
  }
}

export interface WaveformVisualiserProps {
  analyserNode: AnalyserNode | null;
  /** "r, g, b"; the theme's colour when absent. */
  colour?: string;
  muted?: boolean;
  className?: string;
}

export function WaveformVisualiser({ analyserNode, colour, muted = false, className }: WaveformVisualiserProps) {
  const { t } = useTranslation();
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const mutedRef = useRef(muted);
  mutedRef.current = muted;

  useEffect(() => {
    const canvas = canvasRef.current;
    const context = canvas?.getContext("2d");
    if (!canvas || !context) return;
    let themeColour = visualiserColour();
    const observer = new MutationObserver(() => {
      themeColour = visualiserColour();
    });
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    // The size comes from a resize observer, so a frame never forces a layout to read it.
    let box = canvas.getBoundingClientRect();
    let size = { width: box.width, height: box.height };
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(([entry]) => {
      if (entry) size = { width: entry.contentRect.width, height: entry.contentRect.height };
    });
    resize?.observe(canvas);
    const painter = new VisualiserPainter();
    const levels = analyserNode ? new Uint8Array(analyserNode.frequencyBinCount) : null;
    let gain = 0;
    let frame = 0;
    const draw = () => {
      const started = performance.now();
      if (!resize) {
        box = canvas.getBoundingClientRect();
        size = { width: box.width, height: box.height };
      }
      const ratio = window.devicePixelRatio || 1;
      const width = Math.round(size.width * ratio);
      const height = Math.round(size.height * ratio);
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        // A resized canvas is blank, whatever it showed.
        painter.forget();
      }
      gain = nextGain(gain, mutedRef.current);
      if (analyserNode && levels && !isBaseline(levels, gain)) analyserNode.getByteFrequencyData(levels);
      if (painter.paint(context, width, height, colour ?? themeColour, analyserNode ? levels : null, gain)) {
        // Observers still hear each measure; clearing it keeps the timeline from growing for hours.
        performance.measure(VISUALISER_DRAW_MEASURE, { start: started });
        performance.clearMeasures(VISUALISER_DRAW_MEASURE);
      }
      frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
      resize?.disconnect();
    };
  }, [analyserNode, colour]);

  return <canvas ref={canvasRef} role="img" aria-label={t("recording.audioWaveformVisualiser")} className={className ?? "h-12 w-full"} />;
}
