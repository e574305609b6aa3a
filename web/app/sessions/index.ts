export * from "./sessions-api.ts";
export * from "./note-taker-api.ts";
