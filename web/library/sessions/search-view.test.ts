import { describe, expect, it } from "vitest";
import { matchesFolder, searchViewState, serverSearchSort, shownSearchSort } from "./search-view.ts";

describe("session search view", () => {
  it.each([
    ["  ", null, "idle", "list"],
    ["bio", null, "idle", "pending"],
    ["bio", null, "syncing", "pending"],
    ["bio", null, "error", "failed"],
    ["bio", [], "error", "results"],
    ["bio", [1], "syncing", "results"],
  ] as const)("query %j with results %j and state %s is %s", (query, results, state, expected) => {
    expect(searchViewState(query, results, state)).toBe(expected);
  });

  it("sends Name and Created sorts to the server and nothing else", () => {
    expect(serverSearchSort({ key: "name", direction: "asc" })).toEqual({ orderBy: "title", order: "asc" });
    expect(serverSearchSort({ key: "created", direction: "desc" })).toEqual({ orderBy: "createdAt", order: "desc" });
    expect(serverSearchSort({ key: "notesStatus", direction: "asc" })).toBeNull();
    expect(serverSearchSort({ key: "name", direction: null })).toBeNull();
    expect(shownSearchSort({ key: "files", direction: "desc" })).toEqual({ key: "", direction: null });
  });

  it("matches folders by title or by the ids the answer named", () => {
    expect(matchesFolder({ title: "Cell Biology", remoteId: "f1" }, " bio", [])).toBe(true);
    expect(matchesFolder({ title: "Physics", remoteId: "f2" }, "bio", ["f2"])).toBe(true);
    expect(matchesFolder({ title: "Physics", remoteId: null }, "bio", [])).toBe(false);
  });
});
