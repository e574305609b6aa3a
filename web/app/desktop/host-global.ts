// The one global that the desktop host injects into every page at document start: a frozen,
// read-only object under `window.__VT_DESKTOP__` (contract shared with the native host and with
// the fake host of testing/fake-host/, which imports the name from here). Only web/app/desktop/
// talks to it.

export const HOST_GLOBAL = "__VT_DESKTOP__";

export type HostPlatform = "linux" | "macos";

export interface HostEvent {
  readonly event: string;
  readonly payload: unknown;
}

export interface HostChannel {
  readonly id: number;
  toJSON(): { __vtChannel: number };
}

export interface VtDesktopHost {
  readonly version: 1;
  /** Label of this web view's window, from the host's registry ("main", "panel-..."). */
  readonly windowLabel: string;
  readonly platform: HostPlatform;
  /**
   * Calls a host command. Resolves with JSON (or an ArrayBuffer for raw-byte answers); rejects
   * with the host's error: a string, or for start_screen_recording an object {kind, message}.
   * Framework and plugin commands are "plugin:<plugin>|<command>"; the application's own
   * commands are snake_case names.
   */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /**
   * Adds an event listener; answers its id. For "window://close-requested" the host waits for
   * the promises the listeners return before it closes the window.
   */
  listen(event: string, handler: (event: HostEvent) => unknown): number;
  unlisten(id: number): void;
  /** A channel to pass as a command argument; host sends arrive in order. */
  channel(onmessage: (message: unknown) => void): HostChannel;
}

declare global {
  interface Window {
    readonly [HOST_GLOBAL]?: VtDesktopHost;
  }
}

/** The host object of the given window, or null in an ordinary browser (read at each call). */
export function findDesktopHost(target: unknown = globalThis.window): VtDesktopHost | null {
  if (target === null || typeof target !== "object") return null;
  const host = (target as Record<string, unknown>)[HOST_GLOBAL];
  return host !== null && typeof host === "object" ? (host as VtDesktopHost) : null;
}

/** Whether the page runs in the desktop host: the one test for it. */
export function hasDesktopHost(target: unknown = globalThis.window): boolean {
  return findDesktopHost(target) !== null;
}
