import { describe, expect, it } from "vitest";
import { detectMacPlatform } from "./platform.ts";

describe("isMacPlatform", () => {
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
