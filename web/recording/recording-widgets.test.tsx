import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { postStagedBookmarks, readStagedBookmarks, stageBookmark, stagedBookmarkTimestamps } from "./staged-bookmarks.ts";
import { useDraggableToolbar } from "./use-draggable-toolbar.ts";
import { drawVisualiserFrame, nextGain, VisualiserPainter, visualiserBarCount } from "./waveform-visualiser.tsx";

const KEY = "vt-bookmarks-rec-1";

describe("staged bookmarks", () => {
  beforeEach(() => localStorage.clear());

  it("stages blue bookmarks at whole seconds and posts the first 500 timestamps, then removes the key", async () => {
    const at = new Date("2026-01-02T03:04:05.000Z");
    expect(stageBookmark("rec-1", 12.7, at)).toEqual({ id: expect.stringMatching(/^bm-1767323045000-[0-9a-z]{6}$/), timestamp: 12_000, wordIndex: null, colour: "blue", updatedAt: "2026-01-02T03:04:05.000Z" });
    const many = Array.from({ length: 500 }, (_, index) => ({ id: `bm-${index}`, timestamp: (index + 1) * 1_000, wordIndex: null, colour: "red", updatedAt: "x" }));
    localStorage.setItem(KEY, JSON.stringify([...JSON.parse(localStorage.getItem(KEY)!), ...many]));
    expect(readStagedBookmarks("rec-1")).toHaveLength(501);
    const post = vi.fn(async () => {});
    expect(await postStagedBookmarks("rec-1", post)).toBe(500);
    expect(post).toHaveBeenCalledWith([12_000, ...many.slice(0, 499).map((bookmark) => bookmark.timestamp)]);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("keeps them for a later attempt when the post fails", async () => {
    stageBookmark("rec-1", 3);
    await expect(postStagedBookmarks("rec-1", async () => Promise.reject(new Error("503")))).rejects.toThrow("503");
    expect(stagedBookmarkTimestamps("rec-1")).toEqual([3_000]);
  });

  it.each([
    ["text that is not JSON", "{not json"],
    ["JSON that is not a list", '{"timestamp":1}'],
    ["entries without a colour or with a negative time", JSON.stringify([{ id: "a", timestamp: 1_000, wordIndex: null, updatedAt: "x" }, { id: "b", timestamp: -5, wordIndex: null, colour: "blue", updatedAt: "x" }, { id: "c", timestamp: 2_000, wordIndex: 3, colour: "green", updatedAt: "x" }])],
  ])("ignores %s without error", (_name, text) => {
    localStorage.setItem(KEY, text);
    expect(() => stagedBookmarkTimestamps("rec-1")).not.toThrow();
    expect(stagedBookmarkTimestamps("rec-1")).toEqual(text.startsWith("[") ? [2_000] : []);
  });
});

describe("the visualiser", () => {
  it.each([
    [1024, 1000, 40],
    [1024, 280, 20],
    [16, 1000, 8],
    [4, 1000, 4],
    [1024, 20, 4],
    [1024, 0, 4],
  ])("%i bins on a %i px canvas draw %i bars each side", (bins, width, n) => {
    expect(visualiserBarCount(bins, width)).toBe(n);
  });

  function recorder() {
    const bars: { x: number; alpha: string }[] = [];
    const context = {
      fillStyle: "" as unknown,
      globalAlpha: 1,
      clearRect: vi.fn(),
      fillRect: vi.fn(),
      beginPath: vi.fn(),
      fill: vi.fn(() => bars.push({ x: (context.roundRect.mock.lastCall as number[])[0]!, alpha: String(context.fillStyle) })),
      roundRect: vi.fn(),
    };
    return { context, bars };
  }

  it("draws 2n bars mirrored about the centre, leaving out quiet bins", () => {
    const { context, bars } = recorder();
    const levels = new Uint8Array(8).map((_, index) => [255, 128, 10, 0, 0, 0, 0, 0][index]!);
    drawVisualiserFrame(context as never, 100, 50, "1, 2, 3", levels, 1);
    // n = 4 bars a side: bins 3 2 1 0 | 0 1 2 3; bins 2 and 3 are below the threshold.
    expect(bars.map((bar) => bar.alpha)).toEqual(["rgba(1, 2, 3, " + (0.4 + 0.6 * (128 / 255)) + ")", "rgba(1, 2, 3, 1)", "rgba(1, 2, 3, 1)", "rgba(1, 2, 3, " + (0.4 + 0.6 * (128 / 255)) + ")"]);
    expect(bars[1]!.x).toBeLessThan(50);
    expect(bars[2]!.x).toBeGreaterThan(bars[1]!.x);
  });

  it("draws only the baseline without an analyser or while the gain is below 0.01", () => {
    for (const [levels, gain] of [[null, 1], [new Uint8Array(8).fill(255), 0.009]] as const) {
      const { context, bars } = recorder();
      drawVisualiserFrame(context as never, 100, 50, "1, 2, 3", levels, gain);
      expect([bars.length, context.fillRect.mock.calls, context.fillStyle]).toEqual([0, [[0, 24, 100, 2]], "rgba(1, 2, 3, 0.15)"]);
    }
  });

  it("draws a silent meter's baseline once until its size, colour or levels change", () => {
    const { context } = recorder();
    const painter = new VisualiserPainter();
    const loud = new Uint8Array(8).fill(255);
    const frames: [number, string, Uint8Array | null, number][] = [
      [100, "1, 2, 3", null, 1],
      [100, "1, 2, 3", loud, 0.005],
      [200, "1, 2, 3", null, 1],
      [200, "4, 5, 6", null, 1],
      [200, "4, 5, 6", loud, 1],
      [200, "4, 5, 6", loud, 1],
      [200, "4, 5, 6", null, 1],
    ];
    const drawn = frames.map(([width, colour, levels, gain]) => painter.paint(context as never, width, 50, colour, levels, gain));
    expect(drawn).toEqual([true, false, true, true, true, true, true]);
    painter.forget();
    expect(painter.paint(context as never, 200, 50, "4, 5, 6", null, 1)).toBe(true);
    expect(context.clearRect).toHaveBeenCalledTimes(7);
  });

  it("moves the gain 12 % of the way and snaps near the target", () => {
    expect(nextGain(0, false)).toBeCloseTo(0.12);
    expect(nextGain(0.9995, false)).toBe(1);
    expect(nextGain(1, true)).toBeCloseTo(0.88);
    expect(nextGain(0.0005, true)).toBe(0);
  });
});

describe("the draggable toolbar", () => {
  const CONTAINER = { left: 0, top: 0, width: 1000, height: 600 };
  let bar = { left: 100, top: 100, width: 200, height: 40 };

  function Toolbar({ floating = true }: { floating?: boolean }) {
    const { toolbarPos, toolbarRef, containerRef, handleToolbarDragStart, nudgeMode } = useDraggableToolbar({ floating });
    return (
      <div ref={containerRef} data-testid="container">
        <div ref={toolbarRef} data-testid="bar" data-nudge={nudgeMode} data-pos={toolbarPos ? `${toolbarPos.x},${toolbarPos.y}` : "default"} onMouseDown={handleToolbarDragStart}>
          <span data-drag-handle data-testid="handle">::</span>
          <button data-testid="button">Pause</button>
          <input data-testid="field" />
        </div>
      </div>
    );
  }

  function mount(floating = true) {
    const view = render(<Toolbar floating={floating} />);
    const rect = (box: { left: number; top: number; width: number; height: number }) => ({ ...box, x: box.left, y: box.top, right: box.left + box.width, bottom: box.top + box.height, toJSON: () => box }) as DOMRect;
    view.getByTestId("container").getBoundingClientRect = () => rect(CONTAINER);
    view.getByTestId("bar").getBoundingClientRect = () => rect(bar);
    return { ...view, position: () => view.getByTestId("bar").dataset.pos };
  }

  beforeEach(() => {
    bar = { left: 100, top: 100, width: 200, height: 40 };
  });
  afterEach(() => {
    cleanup();
    document.body.style.userSelect = "";
  });

  it("starts a drag after 4 px, not from its controls, and keeps the bar inside", () => {
    const view = mount();
    fireEvent.mouseDown(view.getByTestId("bar"), { button: 0, clientX: 10, clientY: 10 });
    fireEvent.mouseMove(window, { clientX: 13, clientY: 13 });
    expect(view.position()).toBe("default");
    fireEvent.mouseMove(window, { clientX: 14, clientY: 10 });
    expect([view.position(), document.body.style.userSelect]).toEqual(["104,100", "none"]);
    fireEvent.mouseMove(window, { clientX: 5_000, clientY: -500 });
    expect(view.position()).toBe("800,0");
    fireEvent.mouseUp(window);
    expect(document.body.style.userSelect).toBe("");

    fireEvent.mouseDown(view.getByTestId("button"), { button: 0, clientX: 0, clientY: 0 });
    fireEvent.mouseMove(window, { clientX: 50, clientY: 50 });
    expect(view.position()).toBe("800,0");
  });

  it("swallows the click that ends a drag begun on the handle", () => {
    const view = mount();
    const clicked = vi.fn();
    window.addEventListener("click", clicked);
    fireEvent.mouseDown(view.getByTestId("handle"), { button: 0, clientX: 0, clientY: 0 });
    fireEvent.mouseMove(window, { clientX: 20, clientY: 0 });
    fireEvent.mouseUp(window);
    fireEvent.click(view.getByTestId("handle"));
    window.removeEventListener("click", clicked);
    expect(clicked).not.toHaveBeenCalled();
  });

  it("nudges by 8 px: Mod+arrows always, plain arrows in nudge mode, never while typing", () => {
    const view = mount();
    fireEvent.keyDown(window, { key: "ArrowRight", ctrlKey: true });
    expect(view.position()).toBe("108,100");
    fireEvent.keyDown(window, { key: "ArrowDown" });
    expect(view.position()).toBe("108,100");
    fireEvent.keyDown(window, { key: ";", ctrlKey: true });
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect([view.position(), view.getByTestId("bar").dataset.nudge]).toEqual(["100,108", "true"]);
    fireEvent.keyDown(view.getByTestId("field"), { key: "ArrowUp" });
    expect(view.position()).toBe("100,108");
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.keyDown(window, { key: "ArrowUp" });
    expect([view.position(), view.getByTestId("bar").dataset.nudge]).toEqual(["100,108", "false"]);
  });

  it("pulls a set position back inside when the window shrinks", () => {
    const view = mount();
    fireEvent.keyDown(window, { key: "ArrowRight", ctrlKey: true });
    CONTAINER.width = 250;
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(view.position()).toBe("50,100");
    CONTAINER.width = 1000;
  });

  it("does not nudge a docked toolbar", () => {
    const view = mount(false);
    fireEvent.keyDown(window, { key: "ArrowRight", ctrlKey: true });
    expect(view.position()).toBe("default");
  });
});
