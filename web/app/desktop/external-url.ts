// Opens web links in the user's browser. Only http and https leave the app: any other scheme
// (javascript, file, custom handlers) could run code or programs the user never chose. Mail and
// telephone links have their own door, `openContactLink`, which admits those two schemes only.
import { createLogger } from "../core/logger.ts";
import { call } from "./call.ts";
import { hasDesktopHost } from "./host-global.ts";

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

export const CONTACT_LINK_SCHEMES: readonly string[] = ["mailto:", "tel:"];

/**
 * Hands a mailto: or tel: link to the system's handler through the host's opener (the host's web
 * view refuses every navigation away from the app, so a plain anchor would do nothing there).
 * Answers false outside the host, for any other scheme, or when the opener failed.
 */
export async function openContactLink(url: string): Promise<boolean> {
  if (!hasDesktopHost()) return false;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    log.warn("Refusing to open a malformed contact link");
    return false;
  }
  if (!CONTACT_LINK_SCHEMES.includes(parsed.protocol)) {
    log.warn(`Refusing to open contact link with disallowed scheme: ${parsed.protocol}`);
    return false;
  }
  const outcome = await call("plugin:opener|open_url", { url: parsed.href });
  if (!outcome.ok) log.warn("Failed to open contact link via opener plugin", outcome.error);
  return outcome.ok;
}
