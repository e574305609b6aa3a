// The zoom factor of the calling window's web view.
import { createLogger } from "../core/logger.ts";
import { callNative, hasDesktopHost } from "../services/native.ts";
import { HOST_COMMANDS } from "./host-commands.ts";

const log = createLogger("WebviewZoom");

/** True when the host applied the zoom; false in a browser or on failure. */
export async function setWebviewZoom(percent: number): Promise<boolean> {
  if (!hasDesktopHost()) return false;
  const outcome = await callNative(HOST_COMMANDS.setZoom, { scaleFactor: percent / 100 }, null);
  if (!outcome.ok) log.warn("Failed to set webview zoom", outcome.error);
  return outcome.ok;
}
