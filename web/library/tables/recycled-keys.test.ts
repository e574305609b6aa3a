import { describe, expect, it } from "vitest";
import { recycleKeys } from "./recycled-keys.ts";

function keysAfter(steps: readonly (readonly string[])[]): string[][] {
  let made = 0;
  let keys: ReadonlyMap<string, string> = new Map();
  return steps.map((ids) => {
    keys = recycleKeys(keys, ids, () => `k${(made += 1)}`);
    return ids.map((id) => keys.get(id)!);
  });
}

describe("recycled row keys", () => {
  it.each([
    ["a new page takes the old page's keys in order", [["a", "b", "c"], ["d", "e", "f"]], [["k1", "k2", "k3"], ["k1", "k2", "k3"]]],
    ["items that stay keep their keys wherever they move", [["a", "b", "c"], ["c", "a", "b"]], [["k1", "k2", "k3"], ["k3", "k1", "k2"]]],
    ["a newcomer takes the key of the item that left, not one still held", [["a", "b", "c"], ["a", "c", "d"]], [["k1", "k2", "k3"], ["k1", "k3", "k2"]]],
    ["a longer page makes new keys past the old ones", [["a"], ["b", "c"]], [["k1"], ["k1", "k2"]]],
    ["a row a shorter page drops is gone: its key is not given again", [["a", "b"], ["c"], ["d", "e"]], [["k1", "k2"], ["k1"], ["k1", "k3"]]],
  ] as const)("%s", (_name, steps, expected) => {
    const keys = keysAfter(steps);
    expect(keys).toEqual(expected);
    for (const page of keys) expect(new Set(page).size).toBe(page.length);
  });
});
