export * from "./sessions-api.ts";
export * from "./note-taker-api.ts";
export * from "./bookmarks-api.ts";
