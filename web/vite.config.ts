import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { e2eFixturePages } from "./e2e/ui/fixture-pages.ts";

// The interface is one single-page application. `index.html` sits in web/ and loads app/main.tsx.
// Build settings (VITE_API_BASE_URL, VITE_COLLAB_SERVER_URL, VITE_WEB_BASE_URL) come from the
// environment or from .env files (see .env.example); app/core/build-settings.ts reads them.
// The desktop host embeds dist/ and serves it from the root of its custom scheme, so asset URLs
// are absolute ("/assets/..."): history routes such as /popout/<id>/<panel> load the same files.
export default defineConfig({
  plugins: [react(), tailwindcss(), e2eFixturePages()],
  base: "/",
  server: { host: "127.0.0.1", port: 5173 },
  preview: { host: "127.0.0.1", port: 4173 },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
  },
});
