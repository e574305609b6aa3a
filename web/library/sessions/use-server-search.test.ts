import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSessionStore, type SearchSort } from "../../app/sessions/session-store.ts";
import { SEARCH_DEBOUNCE_MS } from "./search-view.ts";
import { useServerSearch } from "./use-server-search.ts";

const original = useSessionStore.getState();
const searchSessions = vi.fn(async () => {});
const clearSearch = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  useSessionStore.setState({ searchSessions, clearSearch });
});
afterEach(() => {
  vi.useRealTimers();
  searchSessions.mockClear();
  clearSearch.mockClear();
  useSessionStore.setState({ searchSessions: original.searchSessions, clearSearch: original.clearSearch });
});

const TITLE_ASC: SearchSort = { orderBy: "title", order: "asc" };

function mount() {
  return renderHook(({ query, sort }: { query: string; sort: SearchSort | null }) => useServerSearch(query, sort), { initialProps: { query: "", sort: null as SearchSort | null } });
}

describe("useServerSearch", () => {
  it("searches the rested query once, from page 1, and clears for an empty one", () => {
    const { rerender } = mount();
    expect(clearSearch).toHaveBeenCalledTimes(1);
    rerender({ query: "b", sort: null });
    rerender({ query: "bio", sort: null });
    act(() => vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS - 1));
    expect(searchSessions).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(searchSessions.mock.calls).toEqual([["bio", 1, null]]);

    rerender({ query: "   ", sort: null });
    act(() => vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS));
    expect(clearSearch).toHaveBeenCalledTimes(2);
    expect(searchSessions).toHaveBeenCalledTimes(1);
  });

  it("pages with the sort, and a new sort or query returns to page 1", () => {
    const { result, rerender } = mount();
    rerender({ query: "bio", sort: TITLE_ASC });
    act(() => vi.advanceTimersByTime(SEARCH_DEBOUNCE_MS));
    act(() => result.current.goToPage(3));
    expect(result.current.page).toBe(3);
    expect(searchSessions.mock.calls.at(-1)).toEqual(["bio", 3, TITLE_ASC]);

    // The same sort built afresh is no change.
    rerender({ query: "bio", sort: { ...TITLE_ASC } });
    expect(searchSessions).toHaveBeenCalledTimes(2);
    expect(result.current.page).toBe(3);

    rerender({ query: "bio", sort: { orderBy: "createdAt", order: "desc" } });
    expect(result.current.page).toBe(1);
    expect(searchSessions.mock.calls.at(-1)).toEqual(["bio", 1, { orderBy: "createdAt", order: "desc" }]);

    act(() => result.current.goToPage(2));
    act(() => result.current.resetPage());
    expect(result.current.page).toBe(1);
    expect(searchSessions).toHaveBeenCalledTimes(4);
  });
});
