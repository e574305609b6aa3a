// Copies for the actions menus. The toast waits for the write: a refused write (no permission,
// no focus) only logs, so the user is never told something was copied when it was not.
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { DEEP_LINK_SCHEME } from "../../app/deep-links/parse-deep-link.ts";

const log = createLogger("LibraryClipboard");

export async function copyWithToast(text: string, successMessage: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    log.warn("Clipboard write refused", error);
    return false;
  }
  toast.success(successMessage);
  return true;
}

/** The link that opens the session in the desktop application. */
export function sessionDesktopLink(sessionId: string): string {
  return `${DEEP_LINK_SCHEME}://session/${encodeURIComponent(sessionId)}`;
}
