// Keeps the suite's browsers off every address but loopback. Each browser is launched with
// NETWORK_GUARD_ARGS, which make Chromium fail a request for any other address itself; the guard
// of a context records such requests, so that the test fails (fixtures.ts checks the list after
// each test). Watching the requests costs nothing the browser does not already send; routing
// them, as a filter in the test's process would, holds every request of every page for a round
// trip to that process, about a fifth of the browser suite's processor time.
import type { BrowserContext, Page } from "@playwright/test";

/**
 * Sends every request for a non-loopback address to a proxy on a port nothing listens on, so it
 * fails at once. Chromium never sends loopback addresses (localhost, 127.0.0.0/8, [::1]) to a
 * proxy.
 */
export const NETWORK_GUARD_ARGS = ["--proxy-server=http://127.0.0.1:9"];

// chrome: and chrome-extension: are the browser's own built-in pages and their resources (its PDF
// viewer, opened on a served PDF), read from the browser itself, never the network.
const ALLOWED_SCHEMES = new Set(["data:", "blob:", "about:", "chrome:", "chrome-extension:"]);
const LOOPBACK_HOST = /^(?:127(?:\.\d{1,3}){3}|localhost|\[::1\])$/i;

export function isLoopbackUrl(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (ALLOWED_SCHEMES.has(parsed.protocol)) return true;
  return ["http:", "https:", "ws:", "wss:"].includes(parsed.protocol) && LOOPBACK_HOST.test(parsed.hostname);
}

export interface NetworkGuard {
  /** The blocked (non-loopback) request URLs so far. */
  readonly blocked: readonly string[];
  /** Takes the blocked URLs out of the list (for tests that expect a block); answers them. */
  takeBlocked(): string[];
}

export async function installNetworkGuard(context: BrowserContext): Promise<NetworkGuard> {
  const blocked: string[] = [];
  const note = (url: string) => {
    if (!isLoopbackUrl(url)) blocked.push(url);
  };
  context.on("request", (request) => note(request.url()));
  // Socket handshakes are not requests; each page reports its sockets.
  const watch = (page: Page) => page.on("websocket", (socket) => note(socket.url()));
  context.pages().forEach(watch);
  context.on("page", watch);
  return {
    get blocked() {
      return blocked;
    },
    takeBlocked() {
      return blocked.splice(0, blocked.length);
    },
  };
}
