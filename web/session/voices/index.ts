export * from "./voice-requests.ts";
export * from "./reading-voice-store.ts";
