import { beforeEach, describe, expect, it } from "vitest";
import { clearUserData } from "../../wipe/clear-user-data.ts";
import { SEARCH_HISTORY_KEY, useSearchHistoryStore, useSearchQueryStore } from "./search-stores.ts";

const store = () => useSearchHistoryStore.getState();
const SCREEN = "dashboard-sessions";

describe("search history", () => {
  beforeEach(() => store().clear(SCREEN));

  it("keeps one trimmed entry per word, written as the newest query", () => {
    store().record(SCREEN, " Foo ");
    store().record(SCREEN, "FOO");
    store().record(SCREEN, "   ");
    expect(store().getHistory(SCREEN)).toEqual(["FOO"]);
  });

  it("keeps the five newest of six distinct queries and removes regardless of case", () => {
    for (const word of ["a", "b", "c", "d", "e", "f"]) store().record(SCREEN, word);
    expect(store().getHistory(SCREEN)).toEqual(["f", "e", "d", "c", "b"]);
    store().remove(SCREEN, "D");
    expect(store().getHistory(SCREEN)).toEqual(["f", "e", "c", "b"]);
    expect(store().getHistory("unknown")).toEqual([]);
  });

  it("persists under its key and is reset, with the query, by the wipe", () => {
    store().record(SCREEN, "physics");
    useSearchQueryStore.getState().setQuery("phys");
    expect(JSON.parse(localStorage.getItem(SEARCH_HISTORY_KEY) ?? "{}")).toMatchObject({ state: { history: { [SCREEN]: ["physics"] } }, version: 0 });
    clearUserData();
    expect(store().history).toEqual({ [SCREEN]: [], archive: [], "folder-detail": [], recovery: [], "notetaker-dashboard": [] });
    expect(useSearchQueryStore.getState().query).toBe("");
  });
});
