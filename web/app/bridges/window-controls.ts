// The calling window's own controls, for the title bar's buttons. In a browser the actions do
// nothing and the reads answer what a browser tab looks like; a host failure is a warning.
import { createLogger } from "../core/logger.ts";
import { callNative, hasDesktopHost } from "../services/native.ts";
import { HOST_COMMANDS, HOST_EVENTS } from "./host-commands.ts";
import { currentWindowLabel, listenToHost } from "./host-events.ts";

const log = createLogger("WindowControls");

// The window commands name the window they act on: always the caller's own.
const ownWindow = () => ({ label: currentWindowLabel() ?? "main" });

async function act(command: string, warning: string): Promise<void> {
  const outcome = await callNative(command, ownWindow(), null);
  if (!outcome.ok) log.warn(warning, outcome.error);
}

async function read<T>(command: string, warning: string, browserValue: boolean, failureValue: T): Promise<boolean | T> {
  const outcome = await callNative<unknown>(command, ownWindow(), browserValue);
  if (outcome.ok && typeof outcome.value === "boolean") return outcome.value;
  log.warn(warning, outcome.ok ? outcome.value : outcome.error);
  return failureValue;
}

export const minimizeWindow = () => act(HOST_COMMANDS.minimize, "Failed to minimize window");
export const toggleMaximizeWindow = () => act(HOST_COMMANDS.toggleMaximize, "Failed to toggle maximize window");
export const closeWindow = () => act(HOST_COMMANDS.close, "Failed to close window");

export const isWindowDecorated = (): Promise<boolean | null> => read(HOST_COMMANDS.isDecorated, "Failed to read window decoration state", true, null);
export const isWindowMaximized = (): Promise<boolean> => read(HOST_COMMANDS.isMaximized, "Failed to read window maximized state", false, false);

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
