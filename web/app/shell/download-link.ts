// Which desktop installer, if any, the download card offers this device.
export type DownloadTarget = "macos" | "windows" | null;

export const INSTALLER_PATHS = { macos: "/download/macos/Vantrel.dmg", windows: "/download/windows/Vantrel-Setup.exe" } as const;

export function downloadTargetFor(userAgent: string, platform: string, maxTouchPoints: number): DownloadTarget {
  const text = `${userAgent} ${platform}`;
  if (/iphone|ipod/i.test(text) || text.includes("Android")) return null;
  if (text.includes("Mac")) return maxTouchPoints > 1 ? null : "macos";
  if (text.includes("Win")) return "windows";
  return null;
}

/** The installer's address on the download site, or null without a site or a target. */
export function installerUrl(site: string | undefined, target: DownloadTarget): string | null {
  if (!site || !target) return null;
  return `${site.replace(/\/+$/, "")}${INSTALLER_PATHS[target]}`;
}
