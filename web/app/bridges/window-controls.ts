// The calling window's own controls, for the title bar's buttons. In a browser the actions do
// nothing and the reads answer what a browser tab looks like; a host failure is a warning.
import { createLogger } from "../core/logger.ts";
import { call, currentWindowLabel, hasDesktopHost, HOST_EVENTS, listenToHost } from "../desktop/index.ts";

const log = createLogger("WindowControls");

type Action = "plugin:window|minimize" | "plugin:window|toggle_maximize" | "plugin:window|close";
type Flag = "plugin:window|is_decorated" | "plugin:window|is_maximized";

// The window commands name the window they act on: always the caller's own.
const ownWindow = () => ({ label: currentWindowLabel() ?? "main" });

async function act(command: Action, warning: string): Promise<void> {
  if (!hasDesktopHost()) return;
  const outcome = await call(command, ownWindow());
  if (!outcome.ok) log.warn(warning, outcome.error);
}

async function read<T>(command: Flag, warning: string, browserValue: boolean, failureValue: T): Promise<boolean | T> {
  if (!hasDesktopHost()) return browserValue;
  const outcome = await call(command, ownWindow());
  if (outcome.ok) return outcome.value;
  log.warn(warning, outcome.error);
  return failureValue;
}

export const minimizeWindow = () => act("plugin:window|minimize", "Failed to minimize window");
export const toggleMaximizeWindow = () => act("plugin:window|toggle_maximize", "Failed to toggle maximize window");
export const closeWindow = () => act("plugin:window|close", "Failed to close window");

export const isWindowDecorated = (): Promise<boolean | null> => read("plugin:window|is_decorated", "Failed to read window decoration state", true, null);
export const isWindowMaximized = (): Promise<boolean> => read("plugin:window|is_maximized", "Failed to read window maximized state", false, false);

/** Calls `callback` on every resize of this window; answers a function that stops it. */
export function onWindowResized(callback: () => void): () => void {
  if (!hasDesktopHost()) return () => {};
  try {
    return listenToHost(HOST_EVENTS.windowResized, () => callback()) ?? (() => {});
  } catch (error) {
    log.warn("Failed to subscribe to window resize", error);
    return () => {};
  }
}
