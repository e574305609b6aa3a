import { act, render, renderHook } from "@testing-library/react";
import { memo, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { sameItemProps, usePerItemCallback, useStableHandlers } from "./stable-callbacks.ts";

describe("stable list callbacks", () => {
  it("keep their identity across renders and run the newest handler", () => {
    const { result, rerender } = renderHook(({ tag }) => ({ of: usePerItemCallback((id, n: number) => `${tag}:${id}:${n}`), handlers: useStableHandlers({ onOpen: (id: string) => `${tag} ${id}` }) }), {
      initialProps: { tag: "old" },
    });
    const first = { one: result.current.of("a"), handlers: result.current.handlers };
    rerender({ tag: "new" });
    expect(result.current.of("a")).toBe(first.one);
    expect(result.current.of("b")).not.toBe(first.one);
    expect(result.current.handlers).toBe(first.handlers);
    expect(first.one(2)).toBe("new:a:2");
    expect(first.handlers.onOpen("x")).toBe("new x");
  });

  it("follow the handlers given: one dropped leaves the result", () => {
    const { result, rerender } = renderHook(({ archive }) => useStableHandlers({ onOpen: () => "open", onArchive: archive ? () => "archive" : undefined }), { initialProps: { archive: true } });
    expect(Object.keys(result.current).sort()).toEqual(["onArchive", "onOpen"]);
    rerender({ archive: false });
    expect(Object.keys(result.current)).toEqual(["onOpen"]);
  });

  it.each([
    ["the same props", { a: 1, selection: { selected: true, onChange: Math.abs } }, { a: 1, selection: { selected: true, onChange: Math.abs } }, true],
    ["another selected state", { selection: { selected: true, onChange: Math.abs } }, { selection: { selected: false, onChange: Math.abs } }, false],
    ["another disabled state", { selection: { selected: true, onChange: Math.abs } }, { selection: { selected: true, disabled: true, onChange: Math.abs } }, false],
    ["another change handler", { selection: { selected: true, onChange: Math.abs } }, { selection: { selected: true, onChange: Math.sign } }, false],
    ["another prop", { a: 1 }, { a: 2 }, false],
    ["a prop more", { a: 1 }, { a: 1, b: undefined }, false],
  ])("compare items: %s", (_name, previous, next, same) => {
    expect(sameItemProps(previous as object, next as object)).toBe(same);
  });

  it("a memoised row that skipped renders still acts on the newest selection", () => {
    const renders = vi.fn();
    const Row = memo(function Row({ id, dragIds }: { id: string; dragIds: () => string[] }) {
      renders(id);
      return (
        <button type="button" onClick={() => (document.body.dataset.dragged = dragIds().join(","))}>
          {id}
        </button>
      );
    }, sameItemProps);
    let select: (id: string) => void = () => undefined;
    function List() {
      const [selected, setSelected] = useState<string[]>(["a"]);
      select = (id) => setSelected((current) => [...current, id]);
      const dragIdsOf = usePerItemCallback((id) => (selected.includes(id) ? selected : [id]));
      return (
        <>
          {["a", "b", "c"].map((id) => (
            <Row key={id} id={id} dragIds={dragIdsOf(id)} />
          ))}
        </>
      );
    }
    const view = render(<List />);
    act(() => select("b"));
    expect(renders).toHaveBeenCalledTimes(3);
    act(() => view.getByText("a").click());
    expect(document.body.dataset.dragged).toBe("a,b");
  });
});
