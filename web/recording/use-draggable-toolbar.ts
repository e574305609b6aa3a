// Dragging and nudging a floating toolbar inside its container. A drag starts on any part of
// the bar but its controls (a press on an element marked data-drag-handle always starts one),
// moves only after 4 px, turns text selection off while moving and keeps the bar inside; the
// click that ends a drag begun on a handle is swallowed. By keyboard: Mod+; toggles nudge mode,
// Mod+arrows move 8 px, and in nudge mode the plain arrows do too; Escape leaves it.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { isMacPlatform } from "../app/core/platform.ts";

export const DRAG_THRESHOLD_PX = 4;
export const NUDGE_STEP_PX = 8;
const CONTROLS = "button, input, textarea, select, a[href], [role='menu'], [role='menuitem'], [role='listbox'], [role='option'], [contenteditable='true']";
const ARROWS: Record<string, [number, number]> = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0] };

export interface ToolbarPosition {
  x: number;
  y: number;
}

/** The position pulled inside a container of the given size for a bar of the given size. */
export function clampToolbarPosition(position: ToolbarPosition, container: { width: number; height: number }, bar: { width: number; height: number }): ToolbarPosition {
  return {
    x: Math.min(Math.max(0, position.x), Math.max(0, container.width - bar.width)),
    y: Math.min(Math.max(0, position.y), Math.max(0, container.height - bar.height)),
  };
}

function isTyping(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));
}

export function useDraggableToolbar(options: { floating?: boolean } = {}) {
  const floating = options.floating ?? true;
  const [toolbarPos, setToolbarPos] = useState<ToolbarPosition | null>(null);
  const [nudgeMode, setNudgeMode] = useState(false);
  const toolbarRef = useRef<HTMLDivElement>(null);
  const containerRef = useRef<HTMLDivElement>(null);

  const sizes = useCallback(() => {
    const container = containerRef.current?.getBoundingClientRect();
    const bar = toolbarRef.current?.getBoundingClientRect();
    return container && bar ? { container, bar } : null;
  }, []);

  /** Moves the bar by a delta from where it is now, kept inside. */
  const moveBy = useCallback(
    (dx: number, dy: number) => {
      const measured = sizes();
      if (!measured) return;
      const { container, bar } = measured;
      setToolbarPos((current) => clampToolbarPosition({ x: (current?.x ?? bar.left - container.left) + dx, y: (current?.y ?? bar.top - container.top) + dy }, container, bar));
    },
    [sizes],
  );

  const handleToolbarDragStart = useCallback(
    (event: ReactMouseEvent) => {
      if (event.button !== 0) return;
      const target = event.target as HTMLElement;
      const onHandle = target.closest("[data-drag-handle]") !== null;
      if (!onHandle && target.closest(CONTROLS)) return;
      const measured = sizes();
      if (!measured) return;
      const { container, bar } = measured;
      const start = { x: event.clientX, y: event.clientY, left: bar.left - container.left, top: bar.top - container.top };
      let moving = false;
      const move = (moveEvent: MouseEvent) => {
        const dx = moveEvent.clientX - start.x;
        const dy = moveEvent.clientY - start.y;
        if (!moving && Math.abs(dx) < DRAG_THRESHOLD_PX && Math.abs(dy) < DRAG_THRESHOLD_PX) return;
        if (!moving) {
          moving = true;
          document.body.style.userSelect = "none";
        }
        const now = sizes();
        if (now) setToolbarPos(clampToolbarPosition({ x: start.left + dx, y: start.top + dy }, now.container, now.bar));
      };
      const up = () => {
        window.removeEventListener("mousemove", move);
        window.removeEventListener("mouseup", up);
        if (!moving) return;
        document.body.style.userSelect = "";
        if (onHandle) {
          const swallow = (click: Event) => {
            click.stopPropagation();
            click.preventDefault();
          };
          window.addEventListener("click", swallow, { capture: true, once: true });
          // A drag that ended outside the bar gets no click to swallow.
          setTimeout(() => window.removeEventListener("click", swallow, { capture: true }), 0);
        }
      };
      window.addEventListener("mousemove", move);
      window.addEventListener("mouseup", up);
    },
    [sizes],
  );

  useEffect(() => {
    const pullInside = () =>
      setToolbarPos((current) => {
        const measured = sizes();
        return current && measured ? clampToolbarPosition(current, measured.container, measured.bar) : current;
      });
    window.addEventListener("resize", pullInside);
    return () => window.removeEventListener("resize", pullInside);
  }, [sizes]);

  useEffect(() => {
    if (!floating) {
      setNudgeMode(false);
      return;
    }
    const onKey = (event: KeyboardEvent) => {
      if (isTyping(event.target)) return;
      const mod = isMacPlatform ? event.metaKey : event.ctrlKey;
      const arrow = ARROWS[event.key];
      if (mod && event.key === ";") {
        event.preventDefault();
        setNudgeMode((on) => !on);
      } else if (arrow && (mod || nudgeMode)) {
        event.preventDefault();
        moveBy(arrow[0] * NUDGE_STEP_PX, arrow[1] * NUDGE_STEP_PX);
      } else if (event.key === "Escape" && nudgeMode) {
        setNudgeMode(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [floating, nudgeMode, moveBy]);

  return { toolbarPos, setToolbarPos, toolbarRef, containerRef, handleToolbarDragStart, nudgeMode, setNudgeMode };
}

/** The floating-toolbar drag as the session's playback bar uses it. */
export const useFloatingToolbarDrag = () => useDraggableToolbar();
