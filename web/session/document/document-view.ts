// The document panel's rules: the page width for a panel width and zoom, the zoom steps, page
// clamping, wheel paging, and the overview popover's size limits.

export const ZOOM_STEPS = [50, 75, 100, 125, 150, 200, 300] as const;
export const MIN_ZOOM = 50;
export const MAX_ZOOM = 300;
export const DEFAULT_ZOOM = 100;
/** The panel's padding on both sides together. */
export const PAGE_INSET_PX = 32;
export const INITIAL_CONTAINER_WIDTH = 600;
export const WHEEL_THRESHOLD = 30;
export const INITIAL_OVERVIEW_SIZE = { width: 400, height: 300 } as const;

export const pageWidth = (containerWidth: number, zoom: number): number => Math.round(((containerWidth - PAGE_INSET_PX) * zoom) / 100);

export const zoomIn = (zoom: number): number => ZOOM_STEPS.find((step) => step > zoom) ?? MAX_ZOOM;
export const zoomOut = (zoom: number): number => [...ZOOM_STEPS].reverse().find((step) => step < zoom) ?? MIN_ZOOM;

export const clampPage = (page: number, pageCount: number): number => Math.min(Math.max(1, Math.round(page)), Math.max(1, pageCount));

/** The page a wheel movement turns to; the same page when it does not turn one. */
export function wheelPage(deltaY: number, page: number, pageCount: number, zoom: number): number {
  if (pageCount <= 1 || zoom > DEFAULT_ZOOM) return page;
  if (deltaY > WHEEL_THRESHOLD && page < pageCount) return page + 1;
  if (deltaY < -WHEEL_THRESHOLD && page > 1) return page - 1;
  return page;
}

/** Width 200 px to 80 % of the window, height 150 px to 70 %. */
export function clampOverviewSize(width: number, height: number, viewport: { width: number; height: number }): { width: number; height: number } {
  const maxWidth = Math.max(200, viewport.width * 0.8);
  const maxHeight = Math.max(150, viewport.height * 0.7);
  return { width: Math.min(Math.max(200, width), maxWidth), height: Math.min(Math.max(150, height), maxHeight) };
}
