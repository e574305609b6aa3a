// The waveform of the playback bar: the recording's peaks (cached, or downloaded and computed
// once), progress, bookmark markers, and click-to-seek.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import WaveSurfer from "wavesurfer.js";
import RegionsPlugin from "wavesurfer.js/plugins/regions";
import type { Bookmark } from "../data/bookmark.ts";
import { formatClock } from "../transcript/build-transcript.ts";
import type { PlaybackTimeSource } from "./playback-time.ts";
import { markerWidthSeconds, PEAK_COUNT, streamPeaks, type WaveformProgress } from "./waveform-peaks.ts";

export interface WaveformScrubberProps {
  audioUrl: string;
  /** The time shown, re-rendered by the caller; or `timeSource`, which the waveform follows itself. */
  currentTimeMs?: number;
  timeSource?: PlaybackTimeSource;
  /** Milliseconds. */
  duration: number;
  visible?: boolean;
  bookmarks?: readonly Bookmark[];
  cachedPeaks?: { peaks: Float32Array | number[]; duration: number } | null;
  onPeaksComputed?(peaks: Float32Array, durationSeconds: number): void;
  onSeek?(timeMs: number): void;
  heightPx?: number;
}

function themeColours() {
  const style = getComputedStyle(document.documentElement);
  return { waveColor: style.getPropertyValue("--color-foreground").trim() || "#444", progressColor: style.getPropertyValue("--color-primary").trim() || "#66f" };
}

function markerColour(bookmark: Bookmark): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue(`--color-bookmark-${bookmark.colour}`).trim() || "currentColor";
  return `color-mix(in oklch, ${value} 20%, transparent)`;
}

function progressText(progress: WaveformProgress): string {
  if (progress.phase === "downloading") return progress.percent === null ? "Downloading... " : `Downloading... ${progress.percent}%`;
  return `Discombobulating... ${progress.percent}%`;
}

export function WaveformScrubber({ audioUrl, currentTimeMs = 0, timeSource, duration, visible = true, bookmarks = [], cachedPeaks, onPeaksComputed, onSeek, heightPx = 48 }: WaveformScrubberProps) {
  const { t } = useTranslation();
  const container = useRef<HTMLDivElement>(null);
  const surfer = useRef<WaveSurfer | null>(null);
  const regions = useRef<ReturnType<typeof RegionsPlugin.create> | null>(null);
  const [peaksLoaded, setPeaksLoaded] = useState(false);
  const widthPx = useRef(0);
  const lastDrawn = useRef<{ ws: WaveSurfer; loaded: boolean; progress: number } | null>(null);
  const [progress, setProgress] = useState<WaveformProgress | null>(null);
  const tooltip = useRef<HTMLDivElement>(null);
  const cached = useRef(cachedPeaks);
  cached.current = cachedPeaks;
  const onComputed = useRef(onPeaksComputed);
  onComputed.current = onPeaksComputed;
  const durationSeconds = duration / 1000;
  const ready = duration > 0 && visible;

  useEffect(() => {
    const element = container.current;
    if (!ready || !element) return;
    const plugin = RegionsPlugin.create();
    const ws = WaveSurfer.create({
      container: element,
      ...themeColours(),
      cursorWidth: 0,
      barWidth: 3,
      barGap: 1,
      barRadius: 2,
      height: heightPx,
      normalize: true,
      interact: false,
      hideScrollbar: true,
      fillParent: true,
      plugins: [plugin],
    });
    surfer.current = ws;
    regions.current = plugin;
    setPeaksLoaded(false);

    const resize = new ResizeObserver(([entry]) => {
      widthPx.current = entry?.contentRect.width ?? 0;
      ws.setOptions({});
    });
    resize.observe(element);
    const theme = new MutationObserver(() => ws.setOptions(themeColours()));
    theme.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });

    const abort = new AbortController();
    // Loading peaks with no address draws them without fetching anything.
    const apply = (peaks: Float32Array | number[]) => {
      void ws.load("", [peaks], durationSeconds).then(
        () => !abort.signal.aborted && setPeaksLoaded(true),
        () => undefined,
      );
    };
    // Peaks given to the constructor would be loaded a moment later and supersede the cached
    // ones loaded here, leaving the waveform flat and deaf to clicks: every load is made here.
    const given = cached.current;
    if (given) apply(given.peaks);
    else {
      // A flat line until the computed peaks replace it.
      void ws.load("", [new Float32Array(PEAK_COUNT)], durationSeconds).catch(() => undefined);
      void streamPeaks(audioUrl, abort.signal, setProgress).then((computed) => {
        if (abort.signal.aborted) return;
        setProgress(null);
        if (!computed) return;
        apply(computed.peaks);
        onComputed.current?.(computed.peaks, computed.duration);
      });
    }
    return () => {
      abort.abort();
      resize.disconnect();
      theme.disconnect();
      ws.destroy();
      surfer.current = null;
      regions.current = null;
      setProgress(null);
    };
    // The cached peaks are read when the view is made; a later cache write must not rebuild it.
  }, [audioUrl, ready, durationSeconds, heightPx]);

  useEffect(() => {
    if (!peaksLoaded) return;
    const frame = requestAnimationFrame(() => {
      const plugin = regions.current;
      if (!plugin) return;
      plugin.clearRegions();
      const width = markerWidthSeconds(container.current?.clientWidth ?? 0, durationSeconds);
      for (const bookmark of bookmarks) {
        // Bookmark times are milliseconds; the regions are placed in seconds.
        const start = bookmark.timestamp / 1000;
        plugin.addRegion({ start, end: start + width, color: markerColour(bookmark), drag: false, resize: false });
      }
    });
    return () => cancelAnimationFrame(frame);
  }, [peaksLoaded, bookmarks, durationSeconds]);

  // Redrawn only when the progress moves by a device pixel: each redraw restyles and lays out
  // the bar, and on a long recording the time moves a pixel only every few minutes.
  const lastSecond = useRef<number | null>(null);
  const draw = (timeMs: number) => {
    const second = Math.floor(timeMs / 1000);
    if (second !== lastSecond.current) {
      lastSecond.current = second;
      container.current?.setAttribute("aria-valuenow", String(second));
    }
    const ws = surfer.current;
    if (!ws || duration <= 0) return;
    const exact = Math.min(1, Math.max(0, timeMs / duration));
    const pixels = widthPx.current * window.devicePixelRatio;
    const progress = pixels >= 1 ? Math.round(exact * pixels) / pixels : exact;
    const drawn = lastDrawn.current;
    if (drawn && drawn.ws === ws && drawn.loaded === peaksLoaded && drawn.progress === progress) return;
    lastDrawn.current = { ws, loaded: peaksLoaded, progress };
    ws.getRenderer().renderProgress(progress);
  };
  const drawLatest = useRef(draw);
  drawLatest.current = draw;

  // Followed without rendering: a seek or the time's refresh while playing only redraws the progress.
  const subscribeTime = timeSource?.subscribeTime;
  const getCurrentTimeMs = timeSource?.getCurrentTimeMs;
  useEffect(() => {
    if (!subscribeTime || !getCurrentTimeMs) return;
    drawLatest.current(getCurrentTimeMs());
    return subscribeTime((timeMs) => drawLatest.current(timeMs));
  }, [subscribeTime, getCurrentTimeMs, duration, peaksLoaded]);
  useEffect(() => {
    if (!subscribeTime) drawLatest.current(currentTimeMs);
  }, [subscribeTime, currentTimeMs, duration, peaksLoaded]);

  const timeAt = (clientX: number) => {
    const box = container.current!.getBoundingClientRect();
    const fraction = box.width > 0 ? Math.min(1, Math.max(0, (clientX - box.left) / box.width)) : 0;
    return { x: clientX - box.left, timeMs: fraction * duration };
  };
  // The hover time is written straight to its tooltip: a render per mouse move would redo the bar's.
  // It sits in a box of no size that is laid out on its own and moved by a transform, and its text
  // node is kept and rewritten: a move lays out the tooltip's text alone. It is written once per
  // frame, when the frame is drawn: written at the move, the next mouse event's hit test would lay
  // it out and prepaint the page first, then the frame again.
  const hoverAt = useRef<number | null>(null);
  const hoverFrame = useRef(0);
  const drawHover = () => {
    hoverFrame.current = 0;
    const tip = tooltip.current;
    const label = tip?.firstElementChild;
    const clientX = hoverAt.current;
    if (!tip || !label || clientX === null || duration <= 0) return;
    const at = timeAt(clientX);
    tip.style.transform = `translateX(${at.x}px)`;
    const text = formatClock(at.timeMs);
    if (label.firstChild instanceof Text) label.firstChild.data = text;
    else label.textContent = text;
    tip.hidden = false;
  };
  const drawHoverLatest = useRef(drawHover);
  drawHoverLatest.current = drawHover;
  const showHover = (clientX: number) => {
    hoverAt.current = clientX;
    hoverFrame.current ||= requestAnimationFrame(() => drawHoverLatest.current());
  };
  const hideHover = () => {
    hoverAt.current = null;
    cancelAnimationFrame(hoverFrame.current);
    hoverFrame.current = 0;
    if (tooltip.current) tooltip.current.hidden = true;
  };
  useEffect(() => () => cancelAnimationFrame(hoverFrame.current), []);

  return (
    <div role="region" aria-label={t("recording.audioWaveform")} data-slot="waveform" className="relative min-w-0 flex-1">
      <div
        ref={container}
        role="slider"
        aria-label="Audio waveform, click to seek"
        aria-valuemin={0}
        aria-valuemax={Math.floor(durationSeconds)}
        // Its own layout root: each redrawn progress lays out the waveform alone.
        className="w-full cursor-pointer [contain:strict]"
        style={{ height: heightPx }}
        onClick={(event) => {
          if (onSeek && peaksLoaded && duration > 0) onSeek(Math.min(duration, Math.max(0, timeAt(event.clientX).timeMs)));
        }}
        onMouseMove={(event) => showHover(event.clientX)}
        onMouseLeave={hideHover}
      />
      <div ref={tooltip} hidden className="pointer-events-none absolute bottom-full left-0 mb-2 size-0 [contain:size_layout_style]">
        <div role="tooltip" className="absolute bottom-0 left-0 -translate-x-1/2 whitespace-nowrap rounded bg-popover px-1.5 py-0.5 text-xs text-popover-foreground shadow" />
      </div>
      {progress && (
        <div data-slot="waveform-progress" className="absolute inset-0 flex items-center justify-center bg-background/70 text-xs text-muted-foreground">
          {progressText(progress)}
        </div>
      )}
    </div>
  );
}
