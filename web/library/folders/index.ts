export * from "./folder-records.ts";
export * from "./access-records.ts";
export * from "./folders-api.ts";
export * from "./folder-access-api.ts";
