// Moving a floating toolbar inside its container by mouse: a press on the bar (not on a button,
// field or menu, unless on the drag handle) starts a move once the pointer has gone 4 px.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";

export interface ToolbarPosition {
  x: number;
  y: number;
}

const DRAG_THRESHOLD_PX = 4;
const INTERACTIVE = "button, input, textarea, select, a, [role='menu'], [role='menuitem'], [role='slider'], [data-no-drag]";

/** The position moved back inside a container of the given size. */
export function clampToolbarPosition(position: ToolbarPosition, container: { width: number; height: number }, bar: { width: number; height: number }): ToolbarPosition {
  return {
    x: Math.min(Math.max(0, position.x), Math.max(0, container.width - bar.width)),
    y: Math.min(Math.max(0, position.y), Math.max(0, container.height - bar.height)),
  };
}

export function useFloatingToolbarDrag() {
  const [toolbarPos, setPos] = useState<ToolbarPosition | null>(null);
  const toolbarRef = useRef<HTMLDivElement>(null);
  const containerRef = useRef<HTMLDivElement>(null);
  const swallowClick = useRef(false);

  const clamp = useCallback((position: ToolbarPosition): ToolbarPosition => {
    const container = containerRef.current;
    const bar = toolbarRef.current;
    if (!container || !bar) return position;
    return clampToolbarPosition(position, { width: container.clientWidth, height: container.clientHeight }, { width: bar.offsetWidth, height: bar.offsetHeight });
  }, []);

  const setToolbarPos = useCallback((position: ToolbarPosition | null) => setPos(position === null ? null : clamp(position)), [clamp]);

  const handleToolbarDragStart = useCallback(
    (event: ReactMouseEvent) => {
      if (event.button !== 0) return;
      const target = event.target as HTMLElement;
      const onHandle = target.closest("[data-drag-handle]") !== null;
      if (!onHandle && target.closest(INTERACTIVE)) return;
      const container = containerRef.current;
      const bar = toolbarRef.current;
      if (!container || !bar) return;
      const containerBox = container.getBoundingClientRect();
      const barBox = bar.getBoundingClientRect();
      const start = { x: event.clientX, y: event.clientY };
      const origin = { x: barBox.left - containerBox.left, y: barBox.top - containerBox.top };
      let moving = false;
      const onMove = (move: MouseEvent) => {
        const dx = move.clientX - start.x;
        const dy = move.clientY - start.y;
        if (!moving && Math.abs(dx) < DRAG_THRESHOLD_PX && Math.abs(dy) < DRAG_THRESHOLD_PX) return;
        if (!moving) {
          moving = true;
          document.body.style.userSelect = "none";
        }
        setPos(clamp({ x: origin.x + dx, y: origin.y + dy }));
      };
      const onUp = () => {
        window.removeEventListener("mousemove", onMove);
        window.removeEventListener("mouseup", onUp);
        document.body.style.userSelect = "";
        if (moving && onHandle) swallowClick.current = true;
      };
      window.addEventListener("mousemove", onMove);
      window.addEventListener("mouseup", onUp);
    },
    [clamp],
  );

  // The click that ends a drag on the handle does not press it.
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      if (!swallowClick.current) return;
      swallowClick.current = false;
      event.stopPropagation();
      event.preventDefault();
    };
    window.addEventListener("click", onClick, true);
    return () => window.removeEventListener("click", onClick, true);
  }, []);

  useEffect(() => {
    const onResize = () => setPos((current) => (current === null ? null : clamp(current)));
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [clamp]);

  return { toolbarPos, setToolbarPos, toolbarRef, containerRef, handleToolbarDragStart };
}
