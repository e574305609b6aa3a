import { afterEach, describe, expect, it } from "vitest";
import {
  captionStyle,
  detailsLine,
  formatElapsed,
  formatTimeRange,
  guestLink,
  hasScheduledEndPassed,
  isSessionUuid,
  readCaptionSize,
  readGuestDisplay,
  readLanguageCode,
  recordingTitle,
  tagForKey,
  unreadBadge,
} from "./caption-tables.ts";
import { captionsFileName } from "../../session/export/index.ts";

const key = (code: string, extra: Partial<{ altKey: boolean; ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }> = {}) => ({ altKey: true, ctrlKey: false, metaKey: false, shiftKey: false, code, ...extra });

afterEach(() => localStorage.clear());

describe("caption page formatters", () => {
  it.each([
    [0, "00:00"],
    [65, "01:05"],
    [3_599, "59:59"],
    [3_600, "1:00:00"],
    [3_725, "1:02:05"],
    [36_000, "10:00:00"],
  ])("elapsed %i s reads %s", (seconds, text) => expect(formatElapsed(seconds)).toBe(text));

  it("shows unread counts up to 9, then 9+, and nothing at 0", () => {
    expect([0, 1, 9, 10, 14].map(unreadBadge)).toEqual([null, "1", "9", "9+", "9+"]);
  });

  it("titles a recording with the trimmed booking name, else the British date", () => {
    const day = new Date(2027, 2, 3, 12);
    expect(recordingTitle("  Chemistry  ", day)).toBe("Chemistry");
    expect([recordingTitle(null, day), recordingTitle("   ", day)]).toEqual(["Live Caption — 3 Mar 2027", "Live Caption — 3 Mar 2027"]);
  });

  it.each([
    ["2025-01-14T14:00:00Z", "2025-01-14T15:15:00Z", "Europe/London", "14 Jan 2025, 14:00 – 15:15 GMT"],
    ["2025-07-01T08:00:00Z", "2025-07-01T09:30:00Z", "Europe/London", "1 Jul 2025, 09:00 – 10:30 BST"],
    ["2025-01-14T23:00:00Z", "2025-01-15T01:00:00Z", "Europe/London", "14 Jan 2025, 23:00 – 15 Jan 2025, 01:00 GMT"],
    ["2025-01-14T14:00:00Z", null, "Europe/London", "14 Jan 2025, 14:00 GMT"],
    ["2025-01-14T14:00:00Z", "not a time", "Europe/London", "14 Jan 2025, 14:00 GMT"],
  ])("formats %s – %s in %s", (start, end, tz, text) => expect(formatTimeRange(start, end, tz)).toBe(text));

  it("formats an unknown zone in local time labelled with its id, and drops a start that does not parse", () => {
    expect(formatTimeRange("2025-01-14T14:00:00Z", null, "Mars/Olympus")).toMatch(/ Mars\/Olympus$/);
    expect(formatTimeRange("garbage", "2025-01-14T15:00:00Z", "Europe/London")).toBeNull();
    expect(formatTimeRange(null, null, null)).toBeNull();
  });

  it("joins the details that exist with the title first", () => {
    const info = { start_time: "2025-01-14T14:00:00Z", end_time: "2025-01-14T15:15:00Z", tz: "Europe/London", courseCode: "PHY101", courseName: null };
    expect(detailsLine(info, "Physics")).toBe("Physics · 14 Jan 2025, 14:00 – 15:15 GMT · PHY101");
    expect(detailsLine(null)).toBe("");
  });

  it("tells a scheduled end in the past", () => {
    const now = Date.parse("2025-01-14T16:00:00Z");
    expect([hasScheduledEndPassed("2025-01-14T15:15:00Z", now), hasScheduledEndPassed("2025-01-14T17:00:00Z", now), hasScheduledEndPassed(null, now), hasScheduledEndPassed("bad", now)]).toEqual([true, false, false, false]);
  });
});

describe("caption page links and names", () => {
  it("builds the guest link from the web base URL, else the page origin", () => {
    expect(guestLink("abc", "https://web.example/", "http://127.0.0.1:5173")).toBe("https://web.example/join/abc");
    expect(guestLink("abc", null, "http://127.0.0.1:5173")).toBe("http://127.0.0.1:5173/join/abc");
  });

  it("accepts only UUIDs as session ids", () => {
    expect(["3f2b1c4d-1234-4abc-9def-0123456789ab", "3F2B1C4D-1234-4ABC-9DEF-0123456789AB"].every(isSessionUuid)).toBe(true);
    expect(["", "session-4", "../x", "3f2b1c4d-1234-4abc-9def-0123456789ab/x", " 3f2b1c4d-1234-4abc-9def-0123456789ab"].some(isSessionUuid)).toBe(false);
  });

  it("keeps only safe characters in export names", () => {
    expect(captionsFileName("a/b\\c:d?e f.g_h-1")).toBe("captions-a-b-c-d-e-f.g_h-1");
  });
});

describe("caption tags and stored choices", () => {
  it("maps Alt+letter by key code to its tag, and nothing with other modifiers", () => {
    expect(tagForKey(key("KeyM"))?.label).toBe("[music]");
    expect(tagForKey(key("KeyB"))?.label).toBe("[noise interruption]");
    expect([tagForKey(key("KeyM", { altKey: false })), tagForKey(key("KeyM", { ctrlKey: true })), tagForKey(key("KeyZ")), tagForKey(key("Digit1"))]).toEqual([null, null, null, null]);
  });

  it("reads unknown stored values as the defaults", () => {
    localStorage.setItem("vt-captions-font-color", "teal");
    localStorage.setItem("vt-captions-font-family", "papyrus");
    localStorage.setItem("vt-captions-font-size", "text-9xl");
    localStorage.setItem("vt-captions-font-bold", "yes");
    localStorage.setItem("vt-captions-auto-scroll", "no");
    expect(readGuestDisplay()).toEqual({ size: "text-xl", autoScroll: true, colour: "default", font: "default", bold: false });
    expect(captionStyle(readGuestDisplay())).toEqual({});
    localStorage.setItem("vt-captions-font-color", "lime");
    localStorage.setItem("vt-captions-font-bold", "true");
    localStorage.setItem("vt-captions-auto-scroll", "false");
    expect(readGuestDisplay()).toMatchObject({ colour: "lime", bold: true, autoScroll: false });
    expect(captionStyle(readGuestDisplay())).toEqual({ color: "#86efac", fontWeight: 700 });
    localStorage.setItem("vt-captioner-font-size", "text-3xl");
    localStorage.setItem("vt-captioner-language-code", "xx");
    expect([readCaptionSize("vt-captioner-font-size"), readLanguageCode()]).toEqual(["text-3xl", ""]);
  });
});
