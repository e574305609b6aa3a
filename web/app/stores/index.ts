export * from "./instructor-store.ts";
export * from "./onboarding-store.ts";
export * from "./ui-preferences-store.ts";
export * from "./date-format.ts";
export * from "./store-sync.ts";
export * from "./screen-recording-preferences-store.ts";
