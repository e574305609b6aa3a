// Pop-out windows: the protocol, the bus, the main window's coordinator and the pop-out page.
export { PopoutPage } from "./popout-page.tsx";
export { useSessionPopout } from "./use-session-popout.ts";
export { useViewerPopout } from "./use-viewer-popout.tsx";
export type { PopoutCoordinator } from "./coordinator.ts";
