// The shown page's prefetch: off the page change's frames, one session at a time, stoppable.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const started: string[] = [];
let settle: () => void = () => {};
vi.mock("../../session/data/session-prefetch.ts", () => ({
  prefetchSession: (id: string) => {
    started.push(id);
    return new Promise<void>((resolve) => (settle = resolve));
  },
}));

const fetchPage = vi.fn();
vi.mock("../../app/sessions/session-store.ts", () => ({ useSessionStore: { getState: () => ({ fetchPage }) } }));

const { prefetchShownSessions, usePrefetchNextPage } = await import("./prefetch.ts");
const { renderHook } = await import("@testing-library/react");

/** Runs the idle callbacks due and the promise callbacks they queue. */
async function idle(): Promise<void> {
  await vi.runAllTimersAsync();
}

beforeEach(() => {
  vi.useFakeTimers();
  started.length = 0;
  fetchPage.mockReset();
});
afterEach(() => vi.useRealTimers());

describe("prefetch of the shown sessions", () => {
  it("starts nothing during the render, then one session at a time, each after the last settled, up to five", async () => {
    prefetchShownSessions(["a", "b", "c", "d", "e", "f"]);
    expect(started).toEqual([]);
    await idle();
    expect(started).toEqual(["a"]);
    await idle();
    expect(started).toEqual(["a"]);
    for (const count of [2, 3, 4, 5, 5]) {
      settle();
      await idle();
      expect(started).toHaveLength(count);
    }
    expect(started).toEqual(["a", "b", "c", "d", "e"]);
  });

  it("a page left stops the sessions not yet started", async () => {
    const stop = prefetchShownSessions(["a", "b", "c"]);
    await idle();
    stop();
    settle();
    await idle();
    expect(started).toEqual(["a"]);

    prefetchShownSessions(["x"])();
    await idle();
    expect(started).toEqual(["a"]);
  });
});

describe("prefetch of the next page", () => {
  it.each([
    ["a shown page before the last loads the next in idle time", 2, 5, true, [3]],
    ["the last page loads nothing", 5, 5, true, []],
    ["a page not shown (a search is) loads nothing", 2, 5, false, []],
    ["an unknown page count loads nothing", 1, null, true, []],
  ] as const)("%s", async (_name, page, lastPage, shown, loaded) => {
    renderHook(() => usePrefetchNextPage(page, lastPage, shown));
    expect(fetchPage).not.toHaveBeenCalled();
    await idle();
    expect(fetchPage.mock.calls.map(([asked]) => asked)).toEqual(loaded);
  });

  it("a page left before the idle time came loads nothing", async () => {
    const { rerender } = renderHook(({ page }) => usePrefetchNextPage(page, 9, true), { initialProps: { page: 1 } });
    rerender({ page: 4 });
    await idle();
    expect(fetchPage.mock.calls).toEqual([[5]]);
  });
});
