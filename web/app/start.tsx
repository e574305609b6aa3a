// Start-up after the build settings were checked: the API client gets its base URL, the
// translations load, and the root renders into #root.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { setApiBaseUrl } from "./api/base-url.ts";
import { appConfig } from "./core/app-config.ts";
import { hasDesktopHost } from "./desktop/index.ts";
import { registerPopoutCloser } from "./wipe/clear-user-data.ts";
import "../i18n/index.ts";
import { AppRoot } from "./shell/app-root.tsx";

export function start(): void {
  setApiBaseUrl(appConfig.apiBaseUrl);
  // Signing out closes the pop-out windows even when no session page has loaded their code yet.
  if (hasDesktopHost()) registerPopoutCloser(async () => (await import("../session/popout/popout-window.ts")).PopoutWindow.closeAll());
  const container = document.getElementById("root");
  if (!container) throw new Error("The document has no #root element");
  createRoot(container).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
