// Adds the fixture pages (e2e/ui/kit.html, e2e/session/layout.html, e2e/notes/notes.html) to
// builds made with "--mode e2e", the builds the browser suite serves. Product builds carry only index.html.
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

const page = (path: string) => fileURLToPath(new URL(path, import.meta.url));

export function e2eFixturePages(): Plugin {
  return {
    name: "vt-e2e-fixture-pages",
    apply: "build",
    config: (_config, { mode }) =>
      mode === "e2e"
        ? {
            build: {
              rolldownOptions: {
                input: { main: page("../../index.html"), kit: page("./kit.html"), layout: page("../session/layout.html"), notes: page("../notes/notes.html") },
              },
              // The fixture bundles every catalog in one chunk; that is expected, not a warning.
              chunkSizeWarningLimit: 2_000,
            },
          }
        : undefined,
  };
}
