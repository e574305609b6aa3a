// Opens web links in the user's browser. Only http and https leave the app: any other scheme
// (mailto, javascript, file, custom handlers) could run code or programs the user never chose.
import { createLogger } from "../core/logger.ts";
import { call, hasDesktopHost } from "../desktop/index.ts";

const log = createLogger("OpenExternalUrl");

export const ALLOWED_EXTERNAL_SCHEMES: readonly string[] = ["http:", "https:"];

/** Whether the link was opened. Never throws. */
export async function openExternalUrl(url: string): Promise<boolean> {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    log.warn(`Refusing to open malformed external URL: ${url}`);
    return false;
  }
  if (!ALLOWED_EXTERNAL_SCHEMES.includes(parsed.protocol)) {
    log.warn(`Refusing to open external URL with disallowed scheme: ${parsed.protocol}`);
    return false;
  }
  if (!hasDesktopHost()) {
    try {
      const opened = globalThis.window.open(parsed.href, "_blank");
      if (!opened) return false;
      opened.opener = null;
      return true;
    } catch (error) {
      log.warn("Failed to open external URL in a new browsing context", error);
      return false;
    }
  }
  const outcome = await call("plugin:opener|open_url", { url: parsed.href });
  if (!outcome.ok) log.warn("Failed to open external URL via opener plugin", outcome.error);
  return outcome.ok;
}
