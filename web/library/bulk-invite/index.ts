// Bulk invitations from a spreadsheet.
export * from "./bulk-invite-dialog.tsx";
export * from "./read-spreadsheet.ts";
export * from "./rows.ts";
export * from "./template.ts";
