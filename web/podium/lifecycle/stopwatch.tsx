// The podium recording's stopwatch: running stretches add up, minutes are announced to screen
// readers, a warning comes five minutes before the limit, and the limit is reported once.
import { useEffect, useRef, useState, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { announce } from "../../app/feedback/index.ts";
import { formatDuration } from "../../app/ui/index.ts";

export const RECORDING_LIMIT_S = 10_800;
export const STOPWATCH_TICK_MS = 250;
const WARNING_WINDOW_S = 300;

export type StopwatchAnnouncement = { kind: "minutes"; count: number } | { kind: "fiveMinutesLeft" };

export interface StopwatchEvents {
  onShow(ms: number): void;
  onAnnounce(announcement: StopwatchAnnouncement): void;
  onLimit(ms: number): void;
}

export interface StopwatchHandle {
  start(): void;
  stop(): void;
  reset(): void;
  restore(elapsedMs: number, running: boolean): void;
  isRunning(): boolean;
}

/** The stopwatch without its display; the clock is Date.now and the ticks setInterval. */
export class StopwatchEngine implements StopwatchHandle {
  private accumulated = 0;
  private startedAt: number | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private shown = 0;
  private lastMinute = 0;
  private warned = false;
  private limitReported = false;

  constructor(private readonly events: StopwatchEvents) {}

  start(): void {
    if (this.timer !== null) return;
    this.startedAt = Date.now();
    this.timer = setInterval(() => this.tick(), STOPWATCH_TICK_MS);
  }

  stop(): void {
    if (this.timer === null) return;
    this.accumulated += Date.now() - (this.startedAt ?? Date.now());
    this.halt();
  }

  reset(): void {
    this.halt();
    this.accumulated = 0;
    this.show(0);
    this.lastMinute = 0;
    this.warned = false;
    this.limitReported = false;
  }

  restore(elapsedMs: number, running: boolean): void {
    this.halt();
    const elapsed = Math.max(0, elapsedMs);
    this.accumulated = elapsed;
    this.show(elapsed);
    this.lastMinute = Math.floor(elapsed / 60_000);
    this.limitReported = false;
    if (running) this.start();
  }

  isRunning(): boolean {
    return this.timer !== null;
  }

  private halt(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
    this.startedAt = null;
  }

  private show(ms: number): void {
    this.shown = ms;
    this.events.onShow(ms);
  }

  private tick(): void {
    this.show(this.accumulated + (Date.now() - (this.startedAt ?? Date.now())));
    const seconds = Math.floor(this.shown / 1000);
    const minutes = Math.floor(seconds / 60);
    if (seconds >= RECORDING_LIMIT_S) {
      if (!this.limitReported) {
        this.limitReported = true;
        this.events.onLimit(this.shown);
      }
      return;
    }
    if (minutes > this.lastMinute && minutes > 0) {
      this.lastMinute = minutes;
      this.events.onAnnounce({ kind: "minutes", count: minutes });
    }
    const left = RECORDING_LIMIT_S - seconds;
    if (!this.warned && left > 0 && left <= WARNING_WINDOW_S) {
      this.warned = true;
      this.events.onAnnounce({ kind: "fiveMinutesLeft" });
    }
  }
}

/** The stopwatch engine of a page, with the time it shows; the handle outlives the display. */
export function useStopwatch(onMaxTimeReached: (ms: number) => void) {
  const { t } = useTranslation();
  const [shownMs, setShownMs] = useState(0);
  const limit = useRef(onMaxTimeReached);
  limit.current = onMaxTimeReached;
  const translate = useRef(t);
  translate.current = t;
  const handle = useRef<StopwatchEngine | null>(null);
  handle.current ??= new StopwatchEngine({
    onShow: setShownMs,
    onLimit: (ms) => limit.current(ms),
    onAnnounce: (item) =>
      announce(item.kind === "minutes" ? translate.current("podium.stopwatch.minutesElapsed", { count: item.count }) : translate.current("podium.stopwatch.fiveMinutesRemaining")),
  });
  useEffect(() => () => handle.current?.reset(), []);
  return { handle: handle as RefObject<StopwatchHandle | null>, shownMs };
}

/** The time in the application's duration format; a timer screen readers do not read continuously. */
export function StopwatchDisplay({ ms }: { ms: number }) {
  return (
    <span role="timer" aria-live="off" className="font-mono tabular-nums" data-testid="podium-stopwatch">
      {formatDuration(ms)}
    </span>
  );
}
