import { describe, expect, it } from "vitest";
import { archivePage, matchingTitles } from "./archive-paging.ts";

const folders = ["F1", "F2", "F3", "F4"];
const sessions = Array.from({ length: 9 }, (_, index) => `S${index + 1}`);

describe("archive paging", () => {
  it.each([
    [1, ["F1", "F2", "F3", "F4", "S1"]],
    [2, ["S2", "S3", "S4", "S5", "S6"]],
    [3, ["S7", "S8", "S9"]],
    [9, ["S7", "S8", "S9"]],
  ])("4 folders and 9 sessions by 5: page %i", (page, expected) => {
    const shown = archivePage(folders, sessions, page, 5);
    expect([...shown.folders, ...shown.sessions]).toEqual(expected);
    expect(shown.pageCount).toBe(3);
  });

  it("folders spanning pages, and an empty archive has one page", () => {
    const many = Array.from({ length: 7 }, (_, index) => `F${index + 1}`);
    const page2 = archivePage(many, ["S1", "S2", "S3", "S4"], 2, 5);
    expect([...page2.folders, ...page2.sessions]).toEqual(["F6", "F7", "S1", "S2", "S3"]);
    expect(archivePage([], [], 3, 10)).toEqual({ page: 1, pageCount: 1, folders: [], sessions: [] });
  });

  it("matches titles on the trimmed text ignoring case", () => {
    const items = [{ title: "Cell Biology" }, { title: "Physics" }];
    expect(matchingTitles(items, "  BIO ")).toEqual([{ title: "Cell Biology" }]);
    expect(matchingTitles(items, "   ")).toEqual(items);
  });
});
