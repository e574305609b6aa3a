import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";
import { e2eFakePreviewRoom } from "./e2e/podium/fake-room-alias.ts";
import { fileURLToPath } from "node:url";
import { e2eFixturePages } from "./e2e/ui/fixture-pages.ts";
import { ORB_NOISE_PATH, orbNoisePng } from "./scripts/orb-noise.ts";

// The interface is one single-page application. `index.html` sits in web/ and loads app/main.tsx.
// Build settings (VITE_API_BASE_URL, VITE_COLLAB_SERVER_URL, VITE_COLLAB_TOKEN, VITE_STT_URL, VITE_WEB_BASE_URL,
// VITE_PRIVACY_POLICY_URL, VITE_TERMS_OF_USE_URL, VITE_DOWNLOAD_SITE_URL) come from the
// environment or from .env files (see .env.example); app/core/build-settings.ts and the sign-in pages read them.
// The desktop host embeds dist/ and serves it from the root of its custom scheme, so asset URLs
// are absolute ("/assets/..."): history routes such as /popout/<id>/<panel> load the same files.

/** "scheme://host[:port]" of an http(s) or ws(s) URL; nothing for anything else. */
function originOf(url: string | undefined): string[] {
  if (!url) return [];
  try {
    const u = new URL(url);
    return ["http:", "https:", "ws:", "wss:"].includes(u.protocol) ? [u.origin] : [];
  } catch {
    return [];
  }
}

// The desktop host's content-security policy lets the interface connect only to its own origin
// and to secure services. The services this build was configured with are written to
// vt-build.json, which the host's asset packer reads (and does not embed), so a build pointed
// at a plain-HTTP service on loopback, such as the local demo service, can reach it too.
function hostBuildNote(): Plugin {
  let env: Record<string, string | undefined> = {};
  return {
    name: "vt-host-build-note",
    apply: "build",
    configResolved(config) {
      env = config.env;
    },
    generateBundle() {
      const connectOrigins = [...new Set([...originOf(env.VITE_API_BASE_URL), ...originOf(env.VITE_COLLAB_SERVER_URL), ...originOf(env.VITE_STT_URL), ...originOf(env.VITE_UPLOAD_STORAGE_ORIGIN)])];
      // The file store the service's presigned URLs point at (the local demo's loopback store).
      const mediaOrigins = originOf(process.env.VT_STORAGE_ORIGIN);
      const note = mediaOrigins.length > 0 ? { connectOrigins, mediaOrigins } : { connectOrigins };
      this.emitFile({ type: "asset", fileName: "vt-build.json", source: JSON.stringify(note) + "\n" });
    },
  };
}

// The assistant orb's noise picture, made from its seed: emitted by builds, served by the dev server.
function orbNoiseAsset(): Plugin {
  return {
    name: "vt-orb-noise",
    configureServer(server) {
      server.middlewares.use(ORB_NOISE_PATH, (_request, response) => {
        response.setHeader("Content-Type", "image/png");
        response.end(orbNoisePng());
      });
    },
    generateBundle() {
      this.emitFile({ type: "asset", fileName: ORB_NOISE_PATH.slice(1), source: orbNoisePng() });
    },
  };
}

// Builds of the "e2e" mode (the browser suite's only) talk to a stand-in voice-agent conversation;
// no other build contains it.
function e2eConversation(): Plugin {
  const fake = fileURLToPath(new URL("./session/assistant/testing/fake-conversation.ts", import.meta.url));
  let mode = "";
  return {
    name: "vt-e2e-conversation",
    enforce: "pre",
    configResolved(config) {
      mode = config.mode;
    },
    async resolveId(source, importer, options) {
      if (mode !== "e2e" || !importer || !/(^|\/)conversation\.ts$/.test(source)) return null;
      const resolved = await this.resolve(source, importer, { ...options, skipSelf: true });
      return resolved && resolved.id.endsWith("/session/assistant/conversation.ts") ? fake : null;
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), e2eFixturePages(), e2eFakePreviewRoom(), hostBuildNote(), orbNoiseAsset(), e2eConversation()],
  base: "/",
  server: { host: "127.0.0.1", port: 5173 },
  preview: { host: "127.0.0.1", port: 4173 },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
  },
});
