// The shown page's prefetch: off the page change's frames, one session at a time, stoppable.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const started: string[] = [];
let settle: () => void = () => {};
vi.mock("../../session/data/session-prefetch.ts", () => ({
  prefetchSession: (id: string) => started.push(id),
  prefetchesSettled: () => new Promise<void>((resolve) => (settle = resolve)),
}));

const { prefetchShownSessions } = await import("./prefetch.ts");

/** Runs the idle callbacks due and the promise callbacks they queue. */
async function idle(): Promise<void> {
  await vi.runAllTimersAsync();
}

beforeEach(() => {
  vi.useFakeTimers();
  started.length = 0;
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
