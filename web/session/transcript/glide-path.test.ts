import { afterEach, describe, expect, it, vi } from "vitest";
import { GlidePath } from "./glide-path.ts";

const VIEW = 100;

// Twenty sections of one view's height each, stacked from the scroll area's top edge.
function laidOut(scrollTop: number) {
  const area = document.createElement("div");
  Object.defineProperty(area, "clientHeight", { value: VIEW });
  let top = scrollTop;
  Object.defineProperty(area, "scrollTop", { get: () => top, set: (value: number) => (top = value) });
  area.getBoundingClientRect = () => new DOMRect(0, 0, 500, VIEW);
  const sections = Array.from({ length: 20 }, (_, index) => {
    const section = document.createElement("div");
    section.getBoundingClientRect = () => new DOMRect(0, index * VIEW - top, 500, VIEW);
    area.append(section);
    return section;
  });
  const passed = () => sections.flatMap((section, index) => (section.hasAttribute("data-passed-over") ? [index] : []));
  return { area, glide: new GlidePath(area, sections), passed, scrollTo: (value: number) => (top = value) };
}

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, index) => from + index);

afterEach(() => vi.useRealTimers());

describe("a glide's path", () => {
  it.each([
    ["forward, far", 0, 1_000, range(2, 8)],
    ["back, far", 1_000, 0, range(2, 8)],
    ["forward from the middle", 500, 1_500, range(7, 13)],
    ["within three views", 0, 250, []],
    ["nowhere", 700, 700, []],
  ])("%s passes over only what is a view away from both ends", (_name, from, to, expected) => {
    const { glide, passed } = laidOut(from);
    glide.begin(to);
    expect(passed()).toEqual(expected);
  });

  it("shows the sections again when the glide rests, when scrolling stops without a resting event, and before the next", () => {
    vi.useFakeTimers();
    const { area, glide, passed, scrollTo } = laidOut(0);
    glide.begin(1_000);
    area.dispatchEvent(new Event("scrollend"));
    expect(passed()).toEqual([]);

    glide.begin(1_000);
    for (let step = 1; step <= 5; step += 1) {
      vi.advanceTimersByTime(100);
      area.dispatchEvent(new Event("scroll"));
    }
    expect(passed()).toEqual(range(2, 8));
    vi.advanceTimersByTime(200);
    expect(passed()).toEqual([]);

    glide.begin(1_000);
    scrollTo(500);
    glide.begin(1_500);
    expect(passed()).toEqual(range(7, 13));
    glide.end();
    expect(passed()).toEqual([]);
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

    glide.begin(1_000, rested);
    vi.advanceTimersByTime(200);
    expect(rested).toHaveBeenCalledTimes(2);

    const overtaken = vi.fn();
    glide.begin(1_000, overtaken);
    glide.begin(0, rested);
    glide.end();
    area.dispatchEvent(new Event("scrollend"));
    vi.advanceTimersByTime(1_000);
    expect(overtaken).not.toHaveBeenCalled();
    expect(rested).toHaveBeenCalledTimes(2);
  });
});
