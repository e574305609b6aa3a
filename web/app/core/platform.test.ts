import { describe, expect, it } from "vitest";
import { HOST_GLOBAL } from "../desktop/host-global.ts";
import { computePlatformFlags, detectMacPlatform, isDesktopNonMac, isDesktopShell } from "./platform.ts";

describe("platform flags", () => {
  it("is an ordinary browser under the unit-test DOM", () => {
    expect(isDesktopShell).toBe(false);
    expect(isDesktopNonMac).toBe(false);
  });

  it("detects the desktop host by its injected global", () => {
    expect(computePlatformFlags({ [HOST_GLOBAL]: {} }, { platform: "Linux x86_64" })).toEqual({
      isDesktopShell: true,
      isMacPlatform: false,
      isDesktopNonMac: true,
    });
    expect(computePlatformFlags({ [HOST_GLOBAL]: {} }, { platform: "MacIntel" }).isDesktopNonMac).toBe(false);
    expect(computePlatformFlags({}, { platform: "Linux x86_64" }).isDesktopShell).toBe(false);
    expect(computePlatformFlags(undefined, undefined)).toEqual({ isDesktopShell: false, isMacPlatform: false, isDesktopNonMac: false });
  });

  it("is never desktop-non-Mac in an ordinary browser, whatever the platform", () => {
    expect(computePlatformFlags({}, { platform: "Win32" }).isDesktopNonMac).toBe(false);
  });

  it.each([
    [{ platform: "MacIntel" }, true],
    [{ platform: "iPhone" }, true],
    [{ platform: "ipad" }, true],
    [{ platform: "iPod touch" }, true],
    [{ platform: "Linux x86_64", userAgent: "Macintosh" }, false],
    [{ platform: "", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)" }, true],
    [{ platform: "", userAgent: "Mozilla/5.0 (X11; Linux x86_64)" }, false],
    [{ userAgent: "Mozilla/5.0 (iPad; CPU OS 17_0)" }, true],
  ])("isMacPlatform of %o is %s", (nav, expected) => {
    expect(detectMacPlatform(nav)).toBe(expected);
  });
});
