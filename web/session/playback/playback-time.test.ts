import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { PlaybackTimeStore, shownTimeStepMs, usePlaybackTimeStepMs } from "./playback-time.ts";

describe("the shown time step", () => {
  it.each([
    [0, 1],
    [20_000, 5],
    [10 * 60_000, 125],
    [3 * 3_600_000, 1000],
  ])("a recording of %d ms is shown in steps of %d ms", (durationMs, step) => {
    expect(shownTimeStepMs(durationMs)).toBe(step);
  });

  it("never shows another whole second than the time itself", () => {
    for (const durationMs of [0, 7_000, 20_000, 95_000, 10 * 60_000, 3_600_000, 3 * 3_600_000]) {
      const step = shownTimeStepMs(durationMs);
      for (let time = 0; time < 5_000; time += 7.3) expect(Math.floor((Math.floor(time / step) * step) / 1000)).toBe(Math.floor(time / 1000));
    }
  });
});

it("re-renders only when the floored time changes", () => {
  const store = new PlaybackTimeStore();
  let renders = 0;
  const { result } = renderHook(() => {
    renders += 1;
    return usePlaybackTimeStepMs(1000, store);
  });
  const before = renders;
  act(() => {
    for (const time of [150, 300, 450, 999]) store.set(time);
  });
  expect([result.current, renders - before]).toEqual([0, 0]);
  act(() => store.set(1_050));
  expect([result.current, renders - before]).toEqual([1000, 1]);
});
