// Start-up after the build settings were checked. Later issues add the API client's
// base URL, the stores, the translations, the router and the providers here.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App.tsx";
import { appConfig } from "./core/app-config.ts";

export function start(): void {
  void appConfig; // evaluated at load: a build without VITE_API_BASE_URL stops before this line
  const container = document.getElementById("root");
  if (!container) throw new Error("The document has no #root element");
  createRoot(container).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
