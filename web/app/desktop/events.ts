// Events between the host and the windows. Listening is local to this page; emitting goes through
// the framework's event commands, to every window or to the window with a given label.
import { call, NO_DESKTOP_HOST, valueOrThrow } from "./call.ts";
import { findDesktopHost, type HostEvent } from "./host-global.ts";

/** The events the host sends, by what they mean. */
export const HOST_EVENTS = {
  /** To a window's own page when its size changes. */
  windowResized: "window://resized",
  /** To a window's own page when the user or a command asks it to close. */
  windowCloseRequested: "window://close-requested",
  /** The links that reached the running application. */
  deepLinks: "deep-link://new-url",
  /** The screen recorder's state changes, to the main window. */
  screenRecordingState: "vt:screen-recording-state",
  /** The screen recorder's level bands, to the main window. */
  screenRecordingLevels: "vt:screen-recording-levels",
  /** The host's system-audio capture: its format, once per start. */
  systemAudioConfig: "system-audio-config",
  /** The host's system-audio capture: interleaved float samples. */
  systemAudioData: "system-audio-data",
  /** The update download's progress, to the main window while install_update runs. */
  updateProgress: "vt:update-progress",
} as const;

export type UnlistenFn = () => void;
export interface DesktopEvent<T> {
  event: string;
  payload: T;
}

/**
 * Listens without ever throwing: a function that stops listening, or null outside the host. What
 * the handler answers goes back to the host (a close request waits for a promise).
 */
export function listenToHost<T = unknown>(event: string, handler: (event: DesktopEvent<T>) => unknown): UnlistenFn | null {
  const host = findDesktopHost();
  if (!host) return null;
  const id = host.listen(event, (e: HostEvent) => handler({ event: e.event, payload: e.payload as T }));
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    try {
      host.unlisten(id);
    } catch {
      // The window is going away; nothing is left to stop.
    }
  };
}

/** Like listenToHost, but rejects outside the desktop host. */
export async function listen<T = unknown>(event: string, handler: (event: DesktopEvent<T>) => unknown): Promise<UnlistenFn> {
  const stop = listenToHost(event, handler);
  if (!stop) throw NO_DESKTOP_HOST;
  return stop;
}

/** Listens for the next event only. */
export async function once<T = unknown>(event: string, handler: (event: DesktopEvent<T>) => void): Promise<UnlistenFn> {
  let stop: UnlistenFn = () => {};
  stop = await listen<T>(event, (e) => {
    stop();
    handler(e);
  });
  return stop;
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  valueOrThrow(await call("plugin:event|emit", { event, payload: payload ?? null }));
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  valueOrThrow(await call("plugin:event|emit_to", { target, event, payload: payload ?? null }));
}

/** This window's label, or null in a browser. */
export function currentWindowLabel(): string | null {
  return findDesktopHost()?.windowLabel ?? null;
}
