export * from "./layout-tree.ts";
export * from "./panels.ts";
export * from "./saved-layout.ts";
export * from "./use-container-size.ts";
export * from "./use-session-layout.ts";
export * from "./tiling-view.tsx";
