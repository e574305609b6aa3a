export * from "./external-links.ts";
export * from "./window-controls.ts";
export * from "./webview-zoom.ts";
export * from "./zoom-levels.ts";
export * from "./zoom-store.ts";
export * from "./use-zoom.ts";
