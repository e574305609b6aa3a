// Whether this page runs in the desktop host, computed once when the interface loads. The host
// injects its one global at document start, so the answer never changes while the page lives.
import { detectMacPlatform } from "../core/platform.ts";
import { hasDesktopHost } from "./host-global.ts";

export interface ShellFlags {
  readonly isDesktopShell: boolean;
  readonly isDesktopNonMac: boolean;
}

export function computeShellFlags(win: unknown, nav: { platform?: string; userAgent?: string } | undefined): ShellFlags {
  const desktop = hasDesktopHost(win);
  return Object.freeze({ isDesktopShell: desktop, isDesktopNonMac: desktop && !detectMacPlatform(nav) });
}

const flags = computeShellFlags(
  typeof window === "undefined" ? undefined : window,
  typeof navigator === "undefined" ? undefined : navigator,
);

export const isDesktopShell: boolean = flags.isDesktopShell;
/** The desktop host on another system than macOS: the first guess of whether to draw window buttons. */
export const isDesktopNonMac: boolean = flags.isDesktopNonMac;
