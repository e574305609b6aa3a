export * from "./use-note-taker-mode.ts";
