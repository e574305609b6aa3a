// Links of the notes: the click and Enter rules, and the one place that hands a URL to the
// external-link opener.
import type { EditorView } from "@tiptap/pm/view";
import { openExternalUrl } from "../../app/bridges/index.ts";
import { isMacPlatform } from "../../app/core/platform.ts";
import { isDesktopShell } from "../../app/desktop/index.ts";
import { linkClickDecision } from "./link-decision.ts";

export interface LinkPlatform {
  desktopShell: boolean;
  mac: boolean;
  open: (url: string) => unknown;
}

export const currentLinkPlatform: LinkPlatform = { desktopShell: isDesktopShell, mac: isMacPlatform, open: openExternalUrl };

function anchorIn(view: EditorView, target: EventTarget | null): HTMLAnchorElement | null {
  const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  const anchor = element?.closest("a");
  return anchor && view.dom.contains(anchor) ? anchor : null;
}

/** Cancels the event unless the browser should handle the link itself; true when handled. */
function follow(href: string, event: Event, platform: LinkPlatform): boolean {
  const decision = linkClickDecision(href, platform.desktopShell);
  if (decision === "ignore") return false;
  event.preventDefault();
  if (decision === "open") void platform.open(href);
  return true;
}

export function handleLinkClick(view: EditorView, event: MouseEvent, platform: LinkPlatform = currentLinkPlatform): boolean {
  if (event.button !== 0) return false;
  // On macOS a Control-click is the secondary click.
  if (platform.mac && event.ctrlKey) return false;
  const href = anchorIn(view, event.target)?.getAttribute("href");
  if (!href) return false;
  if (view.editable && !(platform.mac ? event.metaKey : event.ctrlKey)) return false;
  return follow(href, event, platform);
}

export function handleLinkEnter(view: EditorView, event: KeyboardEvent, platform: LinkPlatform = currentLinkPlatform): boolean {
  if (event.key !== "Enter") return false;
  const focused = view.dom.ownerDocument.activeElement;
  if (!(focused instanceof HTMLAnchorElement) || !view.dom.contains(focused)) return false;
  const href = focused.getAttribute("href");
  return href ? follow(href, event, platform) : false;
}
