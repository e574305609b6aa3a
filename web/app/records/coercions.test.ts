import { describe, expect, it } from "vitest";
import { z } from "zod";
import { coerceFileSize, coerceKeywords, coercedBoolean, defaultFalseBoolean, optionalCoercedBoolean } from "./coercions.ts";

describe("the base boolean rule", () => {
  it.each([
    [2, true],
    [1, true],
    [-1, true],
    [0, false],
    ["0", false],
    ["false", false],
    ["", false],
    ["1", true],
    ["true", true],
    [true, true],
    [false, false],
  ])("%o → %s", (value, expected) => {
    expect(coercedBoolean.parse(value)).toBe(expected);
  });

  it.each([["yes"], ["TRUE"], [null], [undefined], [{}]])("%o fails", (value) => {
    expect(coercedBoolean.safeParse(value).success).toBe(false);
  });
});

describe("optionalCoercedBoolean", () => {
  const schema = z.object({ flag: optionalCoercedBoolean });
  it("keeps null and absent as they are and coerces the rest", () => {
    expect(schema.parse({ flag: null })).toEqual({ flag: null });
    expect(schema.parse({})).toEqual({});
    expect("flag" in schema.parse({})).toBe(false);
    expect(schema.parse({ flag: "1" })).toEqual({ flag: true });
    expect(schema.parse({ flag: 0 })).toEqual({ flag: false });
    expect(schema.safeParse({ flag: "yes" }).success).toBe(false);
  });
});

describe("defaultFalseBoolean", () => {
  const schema = z.object({ flag: defaultFalseBoolean });
  it("turns null and absent into false and coerces the rest", () => {
    expect(schema.parse({ flag: null })).toEqual({ flag: false });
    expect(schema.parse({})).toEqual({ flag: false });
    expect(schema.parse({ flag: 2 })).toEqual({ flag: true });
    expect(schema.parse({ flag: "true" })).toEqual({ flag: true });
    expect(schema.safeParse({ flag: "yes" }).success).toBe(false);
  });
});

describe("coerceFileSize", () => {
  it.each([
    [0, null],
    ["", null],
    ["0", 0],
    ["1048576", 1048576],
    [1048576, 1048576],
    [null, null],
    [undefined, null],
    ["abc", null],
    [Number.NaN, null],
    [true, null],
  ])("%o → %o", (value, expected) => {
    expect(coerceFileSize(value)).toBe(expected);
  });
});

describe("coerceKeywords", () => {
  it.each([
    [["a", "b"], ["a", "b"]],
    ['["a", 3, "b", null]', ["a", "b"]],
    [["a", 1, { x: 1 }], ["a"]],
    ["not json", null],
    ['{"a": 1}', null],
    ["3", null],
    [null, null],
    [undefined, null],
    [[], []],
  ])("%o → %o", (value, expected) => {
    expect(coerceKeywords(value)).toEqual(expected);
  });
});
