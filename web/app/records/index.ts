// Shared records and schemas of the web interface.
export * from "./ai-text.ts";
export * from "./coercions.ts";
export * from "./envelope.ts";
export * from "./forms.ts";
export * from "./note-taker.ts";
export * from "./orders.ts";
export * from "./podium.ts";
export * from "./reference-tables.ts";
export * from "./schema-issues.ts";
export * from "./session-detail.ts";
export * from "./session-not-found.ts";
export * from "./session-summary.ts";
export * from "./slides.ts";
export * from "./tokens.ts";
export * from "./uploads.ts";
export * from "./user.ts";
export * from "./staged-bookmark.ts";
