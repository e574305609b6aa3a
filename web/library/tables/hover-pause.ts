// While a list scrolls under a pointer that stays still, every row that slides beneath the
// pointer would take and drop its hover highlight: a repaint (and a colour transition) in every
// frame of the scroll. The list's element carries `data-scrolling` from the first scroll of the
// page until the scrolling has been quiet for a moment; the kit's hover effects leave elements
// inside it alone, so the row under a resting pointer lights up once the scrolling settles.
// Pointer events stay on, so a click during or just after a scroll still reaches its row.
import { useEffect, useState } from "react";

/** How long the page must stay unscrolled before hover effects come back. */
export const SCROLL_SETTLE_MS = 150;

/** A ref for the list's element. */
export function useHoverPauseWhileScrolling<E extends HTMLElement>(): (element: E | null) => void {
  const [element, setElement] = useState<E | null>(null);
  useEffect(() => {
    if (!element) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const settle = () => {
      timer = undefined;
      delete element.dataset.scrolling;
    };
    // Scroll events do not bubble; listening in the capture phase sees every scroller's. Only
    // the ones that move the list count (a menu's own list scrolling inside it does not).
    const onScroll = (event: Event) => {
      if (!(event.target instanceof Node) || !event.target.contains(element)) return;
      if (timer === undefined) element.dataset.scrolling = "";
      else clearTimeout(timer);
      timer = setTimeout(settle, SCROLL_SETTLE_MS);
    };
    document.addEventListener("scroll", onScroll, { capture: true, passive: true });
    return () => {
      document.removeEventListener("scroll", onScroll, { capture: true });
      clearTimeout(timer);
      delete element.dataset.scrolling;
    };
  }, [element]);
  return setElement;
}
