import { afterEach, describe, expect, it, vi } from "vitest";
import { GlidePath } from "./glide-path.ts";

const VIEW = 100;

// A scroll area one view high.
function laidOut(scrollTop: number) {
  const area = document.createElement("div");
  Object.defineProperty(area, "clientHeight", { value: VIEW });
  let top = scrollTop;
  Object.defineProperty(area, "scrollTop", { get: () => top, set: (value: number) => (top = value) });
  return { area, glide: new GlidePath(area, []) };
}

afterEach(() => vi.useRealTimers());

describe("a glide's path", () => {
  it.each([
    ["forward, far", 0, 1_000, 800],
    ["back, far", 1_000, 0, 200],
    ["forward from the middle", 500, 1_500, 1_300],
    ["within two views", 0, 200, 0],
    ["within two views, back", 700, 500, 700],
    ["nowhere", 700, 700, 700],
  ])("%s starts from two views short of where it goes, or where it is when nearer", (_name, from, to, start) => {
    const { area, glide } = laidOut(from);
    glide.begin(to);
    expect(area.scrollTop).toBe(start);
  });

  it("calls back once when it rests, by the resting event or by quiet, and not when overtaken or the reader scrolls", () => {
    vi.useFakeTimers();
    const { area, glide } = laidOut(0);
    const rested = vi.fn();
    glide.begin(1_000, rested);
    area.dispatchEvent(new Event("scrollend"));
    area.dispatchEvent(new Event("scrollend"));
    vi.advanceTimersByTime(1_000);
    expect(rested).toHaveBeenCalledTimes(1);

    area.scrollTop = 0;
    glide.begin(1_000, rested);
    vi.advanceTimersByTime(200);
    expect(rested).toHaveBeenCalledTimes(2);

    const overtaken = vi.fn();
    area.scrollTop = 0;
    glide.begin(1_000, overtaken);
    glide.begin(0, rested);
    glide.end();
    area.dispatchEvent(new Event("scrollend"));
    vi.advanceTimersByTime(1_000);
    expect(overtaken).not.toHaveBeenCalled();
    expect(rested).toHaveBeenCalledTimes(2);
  });
});
