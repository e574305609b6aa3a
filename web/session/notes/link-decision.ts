// What a click (or Enter) on a link in the notes does. Notes are shared with collaborators, so
// an href is outside input: only web links leave the app, and only web, mail and phone links are
// kept in a document at all.

export type LinkDecision = "open" | "consume" | "ignore";

/** The schemes a link in the notes may carry; any other href is dropped on parse, paste and set. */
export const KEPT_LINK_SCHEMES: readonly string[] = ["http:", "https:", "mailto:", "tel:"];

function schemeOf(href: string): string | null {
  try {
    return new URL(href.trim()).protocol;
  } catch {
    return null;
  }
}

export function isKeptLinkHref(href: string): boolean {
  const scheme = schemeOf(href);
  return scheme !== null && KEPT_LINK_SCHEMES.includes(scheme);
}

/**
 * "open": hand the URL to the external-link opener; "ignore": leave the event to the browser
 * (mail and phone links outside the desktop host); "consume": cancel it and do nothing. Any
 * other scheme, `javascript:` above all, is consumed everywhere and never reaches the browser.
 */
export function linkClickDecision(href: string, desktopShell: boolean): LinkDecision {
  const scheme = schemeOf(href);
  if (scheme === "http:" || scheme === "https:") return "open";
  if (!desktopShell && (scheme === "mailto:" || scheme === "tel:")) return "ignore";
  return "consume";
}
