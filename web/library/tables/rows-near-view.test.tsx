import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ROWS_AT_A_TIME, useRowsNearView } from "./rows-near-view.ts";

// An observer the test drives: `near(true)` says the observed marker came within the margin.
class FakeObserver {
  static live = new Set<FakeObserver>();
  observed: Element[] = [];
  constructor(private readonly report: IntersectionObserverCallback) {}
  observe(element: Element) {
    this.observed.push(element);
    FakeObserver.live.add(this);
  }
  disconnect() {
    FakeObserver.live.delete(this);
  }
  static near(on: boolean) {
    act(() => {
      for (const observer of [...FakeObserver.live]) observer.report(observer.observed.map((target) => ({ isIntersecting: on, target }) as IntersectionObserverEntry), observer as unknown as IntersectionObserver);
    });
  }
}

function List({ total, query, layout = "table" }: { total: number; query: string; layout?: "table" | "grid" }) {
  const { limit, marker } = useRowsNearView(total, query, layout, 3);
  const rows = Array.from({ length: Math.min(limit, total) }, (_, index) => (layout === "table" ? <tr key={index} data-testid="row" /> : <div key={index} data-testid="row" />));
  return layout === "table" ? (
    <table>
      <tbody>
        {rows}
        {marker}
      </tbody>
    </table>
  ) : (
    <div>
      {rows}
      {marker}
    </div>
  );
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  FakeObserver.live.clear();
});

describe("rows drawn as the reader scrolls near them", () => {
  it.each(["table", "grid"] as const)("draws the first rows, more each time the end comes near, and starts again for a new query (%s)", (layout) => {
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    const total = ROWS_AT_A_TIME * 2 + 3;
    const view = render(<List total={total} query="a" layout={layout} />);
    const rows = () => view.queryAllByTestId("row").length;
    expect(rows()).toBe(ROWS_AT_A_TIME);
    FakeObserver.near(false);
    expect(rows()).toBe(ROWS_AT_A_TIME);
    FakeObserver.near(true);
    expect(rows()).toBe(ROWS_AT_A_TIME * 2);
    // Still near after growing: the marker is watched again and reports so.
    FakeObserver.near(true);
    expect(rows()).toBe(total);
    expect(FakeObserver.live.size).toBe(0);
    expect(view.container.querySelector("[aria-hidden]")).toBeNull();

    view.rerender(<List total={total} query="ab" layout={layout} />);
    expect(rows()).toBe(ROWS_AT_A_TIME);
  });

  it("draws every row where the browser cannot tell what is near", () => {
    vi.stubGlobal("IntersectionObserver", undefined);
    const view = render(<List total={ROWS_AT_A_TIME * 3} query="a" />);
    expect(view.queryAllByTestId("row")).toHaveLength(ROWS_AT_A_TIME * 3);
    expect(view.container.querySelector("[aria-hidden]")).toBeNull();
  });
});
