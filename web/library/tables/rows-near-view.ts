// A search lists every matching folder at once, with no pages: one letter typed can match two
// hundred folders, and building two hundred rows in the frame after a key press stalls the
// typing. Such a list draws its first rows, and more each time the reader scrolls to its end.
import { createElement, useEffect, useRef, useState, type ReactNode } from "react";

/** Rows drawn at first, and added each time the end of the list comes near. */
export const ROWS_AT_A_TIME = 8;
/**
 * How near beyond the window's edges the end must come. It widens the window only: inside a
 * scrolling element (the signed-in layout's main area) that element clips the marker, which then
 * counts once it scrolls into view.
 */
const AHEAD_MARGIN = "200px 0px";

/**
 * How many of `total` rows to draw, and the marker to place after them; a new `list` (a new
 * query) starts again from the first rows. Without IntersectionObserver every row is drawn.
 */
export function useRowsNearView(total: number, list: unknown, layout: "table" | "grid", colSpan: number): { limit: number; marker: ReactNode } {
  // What was drawn for which list: another list starts from the first rows without a render of its own.
  const [shown, setShown] = useState({ list, limit: ROWS_AT_A_TIME });
  const drawn = shown.list === list ? shown.limit : ROWS_AT_A_TIME;
  const observable = typeof IntersectionObserver === "function";
  const limit = observable ? drawn : total;
  const marker = useRef<HTMLElement | null>(null);
  const more = limit < total;
  useEffect(() => {
    const element = marker.current;
    if (!more || !element) return;
    // Observed anew after each growth: an observer reports a change, and the marker may still be near.
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setShown((state) => ({ list, limit: (state.list === list ? state.limit : ROWS_AT_A_TIME) + ROWS_AT_A_TIME }));
      },
      { rootMargin: AHEAD_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [more, limit, list, layout]);
  if (!more) return { limit, marker: null };
  const ref = (element: HTMLElement | null) => {
    marker.current = element;
  };
  const node =
    layout === "table"
      ? createElement("tr", { "aria-hidden": true, key: "rows-near-view" }, createElement("td", { ref, colSpan, className: "h-px p-0" }))
      : createElement("div", { ref, "aria-hidden": true, key: "rows-near-view", className: "col-span-full h-px" });
  return { limit, marker: node };
}
