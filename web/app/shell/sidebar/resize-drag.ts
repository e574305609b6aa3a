// Pointer-drag resizing: the panel follows the pointer; the store hears only the final width.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";

export const MIN_SIDEBAR_WIDTH = 260;
export const MAX_SIDEBAR_WIDTH = 560;

export const clampSidebarWidth = (width: number): number => Math.min(MAX_SIDEBAR_WIDTH, Math.max(MIN_SIDEBAR_WIDTH, width));

export function useResizeDrag(width: number, onWidthChange: (width: number) => void) {
  const panel = useRef<HTMLElement | null>(null);
  const [dragging, setDragging] = useState(false);
  const start = (event: ReactPointerEvent) => {
    event.preventDefault();
    const startX = event.clientX;
    const widthAt = (x: number) => clampSidebarWidth(width + x - startX);
    const body = document.body.style;
    const saved = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = "col-resize";
    body.userSelect = "none";
    setDragging(true);
    const move = (moved: PointerEvent) => {
      if (panel.current) panel.current.style.width = `${widthAt(moved.clientX)}px`;
    };
    const up = (released: PointerEvent) => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      body.cursor = saved.cursor;
      body.userSelect = saved.userSelect;
      setDragging(false);
      onWidthChange(widthAt(released.clientX));
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  return { panel, dragging, start };
}
