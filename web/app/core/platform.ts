// Whether the interface runs on macOS (or another Apple system), computed once when it loads.
// Whether it runs in the desktop host is the desktop bridge's to say (app/desktop/shell-flags.ts).

const MAC_PLATFORM = /mac|iphone|ipad|ipod/i;

export function detectMacPlatform(nav: { platform?: string; userAgent?: string } | undefined): boolean {
  if (!nav) return false;
  const text = nav.platform ? nav.platform : (nav.userAgent ?? "");
  return MAC_PLATFORM.test(text);
}

export const isMacPlatform: boolean = detectMacPlatform(typeof navigator === "undefined" ? undefined : navigator);
