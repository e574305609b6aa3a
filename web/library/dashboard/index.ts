// The dashboard.
export * from "./dashboard-home.tsx";
export * from "./dashboard-page.tsx";
export * from "./folder-dialog-host.tsx";
