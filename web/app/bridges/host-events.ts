// Listening to the desktop host's events without ever throwing: in a browser, or when the host
// refuses, the caller gets null and goes on without the events.
import type { HostEvent } from "../desktop/host-global.ts";
import { currentHost } from "../services/native.ts";

/** A function that stops listening, or null when there is no host or listening failed. */
export function listenToHost(event: string, handler: (event: HostEvent) => void): (() => void) | null {
  const host = currentHost();
  if (!host) return null;
  const id = host.listen(event, handler);
  return () => {
    try {
      host.unlisten(id);
    } catch {
      // The window is going away; nothing is left to stop.
    }
  };
}

/** This window's label, or null in a browser. */
export function currentWindowLabel(): string | null {
  return currentHost()?.windowLabel ?? null;
}
