import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SCROLL_SETTLE_MS, useHoverPauseWhileScrolling } from "./hover-pause.ts";

function List() {
  const ref = useHoverPauseWhileScrolling<HTMLDivElement>();
  return (
    <div data-testid="scroller">
      <div ref={ref} data-testid="list" />
    </div>
  );
}

function Page({ showList = true }: { showList?: boolean }) {
  return (
    <>
      {showList && <List />}
      <div data-testid="menu" />
    </>
  );
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const scroll = (target: EventTarget) => act(() => void target.dispatchEvent(new Event("scroll")));
const marked = (element: HTMLElement) => element.hasAttribute("data-scrolling");
const elapse = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

describe("hover pause while a list scrolls", () => {
  it.each([
    ["its scrolling ancestor", (view: ReturnType<typeof render>) => view.getByTestId("scroller")],
    ["the document", () => document],
  ])("a scroll of %s marks the list until the scrolling has been quiet for the settle time", (_, targetOf) => {
    const view = render(<Page />);
    const list = view.getByTestId("list");
    const target = targetOf(view);
    expect(marked(list)).toBe(false);
    scroll(target);
    expect(marked(list)).toBe(true);
    // Each further scroll event starts the quiet time again.
    elapse(SCROLL_SETTLE_MS - 1);
    scroll(target);
    elapse(SCROLL_SETTLE_MS - 1);
    expect(marked(list)).toBe(true);
    elapse(1);
    expect(marked(list)).toBe(false);
  });

  it("a scroller that does not hold the list leaves it alone", () => {
    const view = render(<Page />);
    scroll(view.getByTestId("menu"));
    expect(marked(view.getByTestId("list"))).toBe(false);
  });

  it("stops listening when the list goes away", () => {
    const view = render(<Page />);
    const list = view.getByTestId("list");
    scroll(document);
    view.rerender(<Page showList={false} />);
    expect(marked(list)).toBe(false);
    scroll(document);
    expect(marked(list)).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});
