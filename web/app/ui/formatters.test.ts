import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cssVarName } from "./cn.ts";
import { formatDate, formatDateTime, formatTime, setCurrentDateFormat, useDateFormat } from "./format-date.ts";
import { formatDuration, formatDurationSeconds } from "./format-duration.ts";
import { initialsOf, isValidEmail, normaliseEmail, parseNameOrEmail } from "./people.ts";
import { useDebouncedValue } from "./use-debounced-value.ts";

describe("formatDuration", () => {
  it.each([
    [0, "0:00"],
    [59_999, "0:59"],
    [61_000, "1:01"],
    [245_000, "4:05"],
    [3_599_999, "59:59"],
    [3_600_000, "01:00:00"],
    [3_723_000, "01:02:03"],
    [36_000_000, "10:00:00"],
  ])("%d ms → %s", (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });

  it("takes seconds through formatDurationSeconds", () => {
    expect(formatDurationSeconds(61.9)).toBe("1:01");
  });
});

describe("formatDate for 6 April 2026", () => {
  const date = new Date(2026, 3, 6, 15, 4);
  it.each([
    ["DD/MM/YYYY", "06/04/2026"],
    ["MM/DD/YYYY", "04/06/2026"],
    ["YYYY/MM/DD", "2026/04/06"],
    ["DD-MM-YYYY", "06-04-2026"],
    ["MM-DD-YYYY", "04-06-2026"],
    ["YYYY-MM-DD", "2026-04-06"],
    ["DD MMM YYYY", "06 Apr 2026"],
    ["MMM DD, YYYY", "Apr 06, 2026"],
    ["DD MMMM YYYY", "06 April 2026"],
    ["MMMM DD, YYYY", "April 06, 2026"],
    ["dd.mm.yy", "06/04/2026"],
  ])("%s → %s", (format, text) => {
    expect(formatDate(date, format)).toBe(text);
  });
});

describe("formatDateTime and the current date format", () => {
  afterEach(() => setCurrentDateFormat("DD/MM/YYYY"));

  it.each([[undefined], [null], [""], ["not a date"]])("%j gives an em dash", (value) => {
    expect(formatDateTime(value)).toBe("—");
  });

  it("writes the date in the current or the given format, then the local time", () => {
    const iso = "2026-04-06T15:04:00";
    const time = formatTime(new Date(iso));
    expect(time).toMatch(/\d\d\D\d\d/);
    expect(formatDateTime(iso)).toBe(`06/04/2026, ${time}`);
    setCurrentDateFormat("MMMM DD, YYYY");
    expect(formatDateTime(iso)).toBe(`April 06, 2026, ${time}`);
    expect(formatDateTime(iso, "YYYY-MM-DD")).toBe(`2026-04-06, ${time}`);
  });

  it("redraws subscribers when the layout sets a new format", () => {
    const { result } = renderHook(() => useDateFormat());
    expect(result.current).toBe("DD/MM/YYYY");
    act(() => setCurrentDateFormat("MMMM DD, YYYY"));
    expect(result.current).toBe("MMMM DD, YYYY");
  });
});

describe("names and e-mail addresses", () => {
  it.each([
    ["ada lovelace", "AL"],
    ["  grace  brewster murray hopper ", "GH"],
    ["plato", "P"],
    ["   ", "?"],
    ["", "?"],
  ])("initialsOf(%j) → %s", (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });

  it.each([
    ["", { firstName: "", lastName: "", email: "" }],
    ["  Ada  ", { firstName: "Ada", lastName: "", email: "" }],
    ["Ada Lovelace", { firstName: "Ada", lastName: "Lovelace", email: "" }],
    ["Ada King Lovelace", { firstName: "", lastName: "", email: "" }],
    ["Ada <ada@example.org>", { firstName: "", lastName: "", email: "Ada <ada@example.org>" }],
  ])("parseNameOrEmail(%j)", (text, parsed) => {
    expect(parseNameOrEmail(text)).toEqual(parsed);
  });

  it.each([
    ["ada@example.org", true],
    ["a@b.co", true],
    ["a.b@sub.example.org", true],
    ["ada@example", false],
    ["ada@.org", false],
    ["ada@org.", false],
    ["ada lovelace@example.org", false],
    ["ada@exa mple.org", false],
    ["@example.org", false],
    ["ada@@example.org", false],
    ["", false],
  ])("isValidEmail(%j) → %s", (text, valid) => {
    expect(isValidEmail(text)).toBe(valid);
  });

  it("normalises an address by dropping white space and lowering case", () => {
    expect(normaliseEmail("  Ada.Lovelace @Example.ORG\t")).toBe("ada.lovelace@example.org");
  });
});

it("cssVarName reads the property of a var() reference and leaves other values", () => {
  expect(cssVarName("var(--color-speaker-3)")).toBe("--color-speaker-3");
  expect(cssVarName("#9767B7")).toBe("#9767B7");
});

it("useDebouncedValue answers once, the delay after the last change", () => {
  vi.useFakeTimers();
  try {
    const seen: string[] = [];
    const { rerender } = renderHook(({ value }) => {
      const settled = useDebouncedValue(value, 400);
      if (seen.at(-1) !== settled) seen.push(settled);
      return settled;
    }, { initialProps: { value: "" } });
    for (const value of ["c", "ca", "cat", "cats"]) {
      rerender({ value });
      act(() => vi.advanceTimersByTime(100));
    }
    act(() => vi.advanceTimersByTime(299));
    expect(seen).toEqual([""]);
    act(() => vi.advanceTimersByTime(1));
    expect(seen).toEqual(["", "cats"]);
  } finally {
    vi.useRealTimers();
  }
});
