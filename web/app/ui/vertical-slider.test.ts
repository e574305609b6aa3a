import { expect, it } from "vitest";
import { sliderKeyValue } from "./vertical-slider.tsx";

it.each([
  ["ArrowUp", 0.5, 0.55],
  ["ArrowRight", 0.5, 0.55],
  ["ArrowDown", 0.5, 0.45],
  ["ArrowLeft", 0.5, 0.45],
  ["PageUp", 0.5, 0.6],
  ["PageDown", 0.5, 0.4],
  ["Home", 0.5, 0],
  ["End", 0.5, 1],
  ["ArrowUp", 0.98, 1],
  ["PageDown", 0.05, 0],
  ["Enter", 0.5, null],
])("%s at %d gives %s", (key, value, next) => {
  expect(sliderKeyValue(key, value)).toBe(next);
});
