// The transcript panel and its helpers.
export * from "./build-transcript.ts";
export * from "./transcript-options.tsx";
export * from "./transcript-panel.tsx";
