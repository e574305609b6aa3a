// Events between the host and the windows. Listening is local to this page; emitting goes through
// the framework's event commands, to every window or to the window with a given label.
import type { HostEvent } from "./host-global.ts";
import { desktopHost, NO_DESKTOP_HOST, pluginInvoke } from "./invoke.ts";

export type UnlistenFn = () => void;
export interface DesktopEvent<T> {
  event: string;
  payload: T;
}

/** What the handler answers goes back to the host (a close request waits for a promise). */
export async function listen<T = unknown>(event: string, handler: (event: DesktopEvent<T>) => unknown): Promise<UnlistenFn> {
  const host = desktopHost();
  if (!host) throw NO_DESKTOP_HOST;
  const id = host.listen(event, (e: HostEvent) => handler({ event: e.event, payload: e.payload as T }));
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    host.unlisten(id);
  };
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

export function emit(event: string, payload?: unknown): Promise<void> {
  return pluginInvoke<void>("event", "emit", { event, payload: payload ?? null });
}

export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return pluginInvoke<void>("event", "emit_to", { target, event, payload: payload ?? null });
}
