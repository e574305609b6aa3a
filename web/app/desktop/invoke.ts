// Calls into the desktop host. `invoke` resolves with the command's JSON answer (an ArrayBuffer
// for raw-byte answers) and rejects with the host's own error: a text, or a structured record
// for the commands that answer one. Outside the desktop host it rejects at once.
import { findDesktopHost, type VtDesktopHost } from "./host-global.ts";

export const NO_DESKTOP_HOST = "The desktop host is not available";

/** The host of this window, or null in an ordinary browser (looked up at each call). */
export function desktopHost(): VtDesktopHost | null {
  return findDesktopHost(globalThis.window);
}

export function isDesktopHost(): boolean {
  return desktopHost() !== null;
}

export type InvokeArgs = Record<string, unknown>;

export function invoke<T = unknown>(cmd: string, args?: InvokeArgs): Promise<T> {
  const host = desktopHost();
  if (!host) return Promise.reject(NO_DESKTOP_HOST);
  try {
    return host.invoke(cmd, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** A framework or plugin command: "plugin:<plugin>|<command>". */
export function pluginInvoke<T = unknown>(plugin: string, command: string, args?: InvokeArgs): Promise<T> {
  return invoke<T>(`plugin:${plugin}|${command}`, args);
}
