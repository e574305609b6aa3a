// Builds made with "--mode e2e" get the fake preview room in place of the media server's room,
// so the podium page's preview runs in the browser suite without a media server.
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

const REAL_ROOM = fileURLToPath(new URL("../../podium/page/preview-room.ts", import.meta.url));
const FAKE_ROOM = fileURLToPath(new URL("./fake-preview-room.ts", import.meta.url));

export function e2eFakePreviewRoom(): Plugin {
  let e2e = false;
  return {
    name: "vt-e2e-fake-preview-room",
    apply: "build",
    enforce: "pre",
    configResolved(config) {
      e2e = config.mode === "e2e";
    },
    async resolveId(source, importer, options) {
      if (!e2e || !source.endsWith("preview-room.ts") || importer === FAKE_ROOM) return null;
      const resolved = await this.resolve(source, importer, { ...options, skipSelf: true });
      return resolved?.id === REAL_ROOM ? FAKE_ROOM : null;
    },
  };
}
