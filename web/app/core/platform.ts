// Platform flags, computed once when the interface loads and never changed.
//
// On this Linux build the desktop host injects one global, `window.__VT_DESKTOP__`
// (HOST_GLOBAL of app/desktop/host-global.ts); it stands for both "the host's IPC internals" and
// "its optional global API object" of the Part, so `isDesktopShell` tests for it alone.

import { HOST_GLOBAL } from "../desktop/host-global.ts";

export interface PlatformFlags {
  readonly isDesktopShell: boolean;
  readonly isMacPlatform: boolean;
  readonly isDesktopNonMac: boolean;
}

const MAC_PLATFORM = /mac|iphone|ipad|ipod/i;

export function detectDesktopShell(win: unknown): boolean {
  if (win === null || win === undefined || typeof win !== "object") return false;
  const host = (win as Record<string, unknown>)[HOST_GLOBAL];
  return host !== undefined && host !== null;
}

export function detectMacPlatform(nav: { platform?: string; userAgent?: string } | undefined): boolean {
  if (!nav) return false;
  const text = nav.platform ? nav.platform : (nav.userAgent ?? "");
  return MAC_PLATFORM.test(text);
}

export function computePlatformFlags(
  win: unknown,
  nav: { platform?: string; userAgent?: string } | undefined,
): PlatformFlags {
  const desktop = detectDesktopShell(win);
  const mac = detectMacPlatform(nav);
  return Object.freeze({ isDesktopShell: desktop, isMacPlatform: mac, isDesktopNonMac: desktop && !mac });
}

const flags = computePlatformFlags(
  typeof window === "undefined" ? undefined : window,
  typeof navigator === "undefined" ? undefined : navigator,
);

export const isDesktopShell: boolean = flags.isDesktopShell;
export const isMacPlatform: boolean = flags.isMacPlatform;
export const isDesktopNonMac: boolean = flags.isDesktopNonMac;
