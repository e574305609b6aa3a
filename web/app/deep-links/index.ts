export * from "./parse-deep-link.ts";
export * from "./deep-link-source.ts";
export * from "./handle-deep-link.ts";
export * from "./use-deep-link-handler.ts";
