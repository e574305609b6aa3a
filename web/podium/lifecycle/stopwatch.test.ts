import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { StopwatchEngine, type StopwatchAnnouncement } from "./stopwatch.tsx";

const MIN = 60_000;
let announced: StopwatchAnnouncement[];
let limits: number[];
let shown: number;
let engine: StopwatchEngine;

beforeEach(() => {
  vi.useFakeTimers();
  announced = [];
  limits = [];
  shown = 0;
  engine = new StopwatchEngine({ onShow: (ms) => (shown = ms), onAnnounce: (item) => announced.push(item), onLimit: (ms) => limits.push(ms) });
});
afterEach(() => {
  engine.reset();
  vi.useRealTimers();
});

it("adds up running stretches only", () => {
  engine.start();
  vi.advanceTimersByTime(5_000);
  engine.stop();
  vi.advanceTimersByTime(60_000);
  engine.start();
  engine.start(); // a second start does not restart the stretch
  vi.advanceTimersByTime(2_000);
  expect(shown).toBe(7_000);
  expect(engine.isRunning()).toBe(true);
  engine.reset();
  expect([shown, engine.isRunning()]).toEqual([0, false]);
});

it("restored at 62 minutes announces nothing until minute 63", () => {
  engine.restore(62 * MIN + 30_000, true);
  vi.advanceTimersByTime(29_000);
  expect(announced).toEqual([]);
  vi.advanceTimersByTime(1_000);
  expect(announced).toEqual([{ kind: "minutes", count: 63 }]);
});

it("warns once five minutes before the limit, then reports the limit once", () => {
  engine.restore(10_800_000 - 5 * MIN - 1_000, true);
  vi.advanceTimersByTime(1_000);
  expect(announced.filter((item) => item.kind === "fiveMinutesLeft")).toHaveLength(1);
  vi.advanceTimersByTime(5 * MIN + 5_000);
  expect(announced.filter((item) => item.kind === "fiveMinutesLeft")).toHaveLength(1);
  expect(limits).toEqual([10_800_000]);
  // After the limit no minute is announced any more.
  expect(announced.at(-1)).toEqual({ kind: "minutes", count: 179 });
});

it("a negative restore shows zero and a paused restore does not tick", () => {
  engine.restore(-5_000, false);
  vi.advanceTimersByTime(10_000);
  expect([shown, engine.isRunning()]).toEqual([0, false]);
});
