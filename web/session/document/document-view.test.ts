import { describe, expect, it } from "vitest";
import { clampOverviewSize, clampPage, pageWidth, wheelPage, zoomIn, zoomOut } from "./document-view.ts";

const walk = (from: number, step: (zoom: number) => number, times: number) => Array.from({ length: times }).reduce<number[]>((seen) => [...seen, step(seen.at(-1) ?? from)], []);

describe("the document view", () => {
  it("steps the zoom and stops at 50 and 300", () => {
    expect(walk(150, zoomOut, 5)).toEqual([125, 100, 75, 50, 50]);
    expect(walk(100, zoomIn, 5)).toEqual([125, 150, 200, 300, 300]);
    expect(zoomIn(110)).toBe(125);
    expect(zoomOut(110)).toBe(100);
  });

  it("draws the page at the panel width less 32 px, scaled by the zoom", () => {
    expect([100, 125, 150].map((zoom) => pageWidth(632, zoom))).toEqual([600, 750, 900]);
  });

  it("turns pages by the wheel only past 30, with more than one page, at 100 % or less", () => {
    expect(wheelPage(31, 1, 3, 100)).toBe(2);
    expect(wheelPage(30, 1, 3, 100)).toBe(1);
    expect(wheelPage(-31, 2, 3, 75)).toBe(1);
    expect(wheelPage(40, 3, 3, 100)).toBe(3);
    expect(wheelPage(40, 1, 1, 100)).toBe(1);
    expect(wheelPage(40, 1, 3, 125)).toBe(1);
  });

  it("clamps pages and the overview's size", () => {
    expect([0, 2, 9].map((page) => clampPage(page, 3))).toEqual([1, 2, 3]);
    expect(clampOverviewSize(100, 100, { width: 1000, height: 800 })).toEqual({ width: 200, height: 150 });
    expect(clampOverviewSize(5000, 5000, { width: 1000, height: 800 })).toEqual({ width: 800, height: 560 });
  });
});
