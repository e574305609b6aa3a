export { AppToaster } from "./app-toaster.tsx";
export { ErrorBoundary, type ErrorBoundaryProps } from "./error-boundary.tsx";
export { announce, LiveAnnouncer, type Politeness } from "./live-announcer.tsx";
export { OfflineBanner, RECONNECTED_NOTICE_MS } from "./offline-banner.tsx";
export { useOnlineStatus } from "./use-online-status.ts";
