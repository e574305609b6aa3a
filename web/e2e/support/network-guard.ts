// Aborts every request of a browser context that does not go to a loopback address, and
// remembers it, so that the test fails (fixtures.ts checks the list after each test).
import type { BrowserContext } from "@playwright/test";

const ALLOWED_SCHEMES = new Set(["data:", "blob:", "about:"]);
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
  await context.route(
    (url) => !isLoopbackUrl(url.href),
    async (route) => {
      blocked.push(route.request().url());
      await route.abort("blockedbyclient");
    },
  );
  await context.routeWebSocket(
    (url) => !isLoopbackUrl(url.href),
    async (ws) => {
      blocked.push(ws.url());
      await ws.close({ code: 1008, reason: "non-loopback address blocked by the test's network guard" });
    },
  );
  return {
    get blocked() {
      return blocked;
    },
    takeBlocked() {
      return blocked.splice(0, blocked.length);
    },
  };
}
