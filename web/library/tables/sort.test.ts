import { describe, expect, it } from "vitest";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { sessionSortValue } from "./session-columns.ts";
import { clientSort, nextSort, sortTooltip, UNSORTED, type SortState } from "./sort.ts";

describe("sort cycle", () => {
  it("goes ascending, descending, unsorted; another column starts ascending; tooltips name the next step", () => {
    const steps: SortState[] = [UNSORTED];
    for (let i = 0; i < 3; i += 1) steps.push(nextSort(steps.at(-1)!, "name"));
    expect(steps.map((step) => step.direction)).toEqual([null, "asc", "desc", null]);
    expect(steps.map((step) => sortTooltip("Name", step.direction))).toEqual(["Sort by Name", "Sort Name descending", "Clear Name sort", "Sort by Name"]);
    expect(nextSort({ key: "name", direction: "desc" }, "created")).toEqual({ key: "created", direction: "asc" });
  });
});

describe("client sort", () => {
  const rows = [
    { id: "a", v: "beta" },
    { id: "b", v: null },
    { id: "c", v: "alpha" },
    { id: "d", v: "beta" },
    { id: "e", v: undefined },
  ];
  const ids = (list: { id: string }[]) => list.map((row) => row.id).join("");

  it.each([
    ["asc", "cadbe"],
    ["desc", "adcbe"],
  ] as const)("%s keeps ties in order and absent values last", (direction, expected) => {
    expect(ids(clientSort(rows, { key: "v", direction }, (row) => row.v))).toBe(expected);
  });

  it("unsorted returns a copy in the given order", () => {
    const sorted = clientSort(rows, UNSORTED, (row) => row.v);
    expect(ids(sorted)).toBe("abcde");
    expect(sorted).not.toBe(rows);
  });

  const session = (id: string, originalCreatedAt: string, title = id, uploads = 0) =>
    ({ localId: id, title, originalCreatedAt, uploads: Array.from({ length: uploads }, () => ({ mimeType: "application/pdf" })) }) as unknown as SessionSummary;

  it("dates that do not parse and NaN numbers sort last in both directions, never scattering the order", () => {
    const sessions = [session("x", "not a date"), session("m", "2025-03-01T00:00:00Z"), session("y", ""), session("o", "2024-01-01T00:00:00Z")];
    const asc = clientSort(sessions, { key: "created", direction: "asc" }, sessionSortValue);
    const desc = clientSort(sessions, { key: "created", direction: "desc" }, sessionSortValue);
    expect(asc.map((s) => s.localId)).toEqual(["o", "m", "x", "y"]);
    expect(desc.map((s) => s.localId)).toEqual(["m", "o", "x", "y"]);
    const numbers = [{ n: 2 }, { n: Number.NaN }, { n: 1 }];
    expect(clientSort(numbers, { key: "n", direction: "desc" }, (row) => row.n).map((row) => row.n)).toEqual([2, 1, Number.NaN]);
  });

  it("files counts every upload; a session without uploads counts 0, notes status keeps the order", () => {
    const sessions = [session("two", "", "b", 2), session("none", "", "c", 0), session("one", "", "a", 1)];
    expect(clientSort(sessions, { key: "files", direction: "asc" }, sessionSortValue).map((s) => s.localId)).toEqual(["none", "one", "two"]);
    expect(clientSort(sessions, { key: "notesStatus", direction: "asc" }, sessionSortValue).map((s) => s.localId)).toEqual(["two", "none", "one"]);
  });
});
