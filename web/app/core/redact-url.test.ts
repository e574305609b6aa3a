import { describe, expect, it } from "vitest";
import { isTokenShaped, redactUrlForLog, redactUrlsInText } from "./redact-url.ts";

const dotted = "aaaaaaaa.bbbbbbbb.cccccccc";
const long40 = "x".repeat(40);

describe("redactUrlForLog", () => {
  it.each([
    ["/self/x/aaaaaaaa.bbbbbbbb.cccccccc/y?token=abc&page=2", "/self/x/[redacted]/y?token=[redacted]&page=2"],
    ["/self/sessions/abc", "/self/sessions/abc"],
    [`/auth/${long40}`, "/auth/[redacted]"],
    [`/auth/${"x".repeat(39)}`, `/auth/${"x".repeat(39)}`],
    ["/a/aaaaaaa.bbbbbbbb.cccccccc", "/a/aaaaaaa.bbbbbbbb.cccccccc"],
    ["/a?flag&apiKey=1&Secret=2&password=3&code=4&refresh_token=5", "/a?flag&apiKey=[redacted]&Secret=[redacted]&password=[redacted]&code=[redacted]&refresh_token=[redacted]"],
    [`/a?x=${dotted}&y=short`, "/a?x=[redacted]&y=short"],
    ["/a?next=/b?token=1", "/a?next=/b?token=1"],
    ["/a?token=1?x=2", "/a?token=[redacted]"],
    ["/plain", "/plain"],
  ])("%s → %s", (input, expected) => {
    expect(redactUrlForLog(input)).toBe(expected);
  });

  it("is stable on its own output", () => {
    const once = redactUrlForLog(`/x/${dotted}?token=a`);
    expect(redactUrlForLog(once)).toBe(once);
  });
});

describe("isTokenShaped", () => {
  it.each([
    [dotted, true],
    ["aaaa_aaa.bbbb-bbb.cccccccc", true],
    [`${dotted}.dddddddd`, false],
    [long40, true],
    [`${"x".repeat(40)}.y`, false],
    ["short", false],
  ])("%s → %s", (text, expected) => {
    expect(isTokenShaped(text)).toBe(expected);
  });
});

describe("redactUrlsInText", () => {
  it("redacts absolute URLs and paths inside a message and leaves other words", () => {
    expect(redactUrlsInText(`PUT https://api.example.test/api/x/${dotted}?key=k failed for code=7`)).toBe(
      "PUT https://api.example.test/api/x/[redacted]?key=[redacted] failed for code=7",
    );
  });
});
