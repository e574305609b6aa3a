// Placeholder root (replaced by the application root with the router and providers).
import { isDesktopShell } from "./core/platform.ts";

export function App() {
  return (
    <main
      data-testid="app-placeholder"
      data-shell={isDesktopShell ? "desktop" : "browser"}
      className="flex min-h-screen items-center justify-center bg-white text-neutral-900"
    >
      <h1 className="text-3xl font-semibold tracking-tight">Vantrel</h1>
    </main>
  );
}
