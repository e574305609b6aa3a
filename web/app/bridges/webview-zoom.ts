// The zoom factor of the calling window's web view.
import { createLogger } from "../core/logger.ts";
import { call, hasDesktopHost } from "../desktop/index.ts";

const log = createLogger("WebviewZoom");

/** True when the host applied the zoom; false in a browser or on failure. */
export async function setWebviewZoom(percent: number): Promise<boolean> {
  if (!hasDesktopHost()) return false;
  const outcome = await call("plugin:webview|set_webview_zoom", { scaleFactor: percent / 100 });
  if (!outcome.ok) log.warn("Failed to set webview zoom", outcome.error);
  return outcome.ok;
}
