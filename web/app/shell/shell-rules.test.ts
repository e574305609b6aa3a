import { describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../services/testing/captured-log.ts";
import { downloadTargetFor, installerUrl } from "./download-link.ts";
import { isFullWidthPath, isNoteTakerPath } from "./layout-rules.ts";
import { canGoForward, HISTORY_LIMIT, nextHistory, type HistoryAction, type NavigationHistoryState } from "./navigation-history.ts";
import { applyReadingPreferences } from "./reading-preferences.ts";
import { contentLabelKey, routeTitleKey } from "./route-titles.ts";
import { textKeys } from "./search-params.ts";
import { expiryWarningText } from "./session-expiry.ts";
import { clampSidebarWidth } from "./sidebar.tsx";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

const empty: NavigationHistoryState = { entries: [], currentIndex: -1 };
const apply = (steps: [string, number, HistoryAction][], start = empty) =>
  steps.reduce((state, [pathname, routerIndex, kind]) => nextHistory(state, { pathname, routerIndex }, kind), start);
const paths = (state: NavigationHistoryState) => state.entries.map((entry) => entry.pathname);

describe("navigation history", () => {
  it("drops the forward entries when a push follows a back", () => {
    const state = apply([
      ["/dashboard", 0, "PUSH"],
      ["/archive", 1, "PUSH"],
      ["/dashboard", 0, "BACK"],
    ]);
    expect(state.currentIndex).toBe(0);
    expect(canGoForward(state)).toBe(true);
    const pushed = nextHistory(state, { pathname: "/profile", routerIndex: 1 }, "PUSH");
    expect(paths(pushed)).toEqual(["/dashboard", "/profile"]);
    expect(pushed.currentIndex).toBe(1);
    expect(canGoForward(pushed)).toBe(false);
  });

  it("keeps the last 50 of 60 pushes", () => {
    const pushes = Array.from({ length: 60 }, (_, index) => [`/p${index}`, index, "PUSH"] as [string, number, HistoryAction]);
    const state = apply(pushes);
    expect(state.entries).toHaveLength(HISTORY_LIMIT);
    expect(state.entries[0]?.pathname).toBe("/p10");
    expect(state.currentIndex).toBe(49);
  });

  it("replaces in place and places unknown positions before or after the list", () => {
    const reloaded = apply([["/archive", 5, "PUSH"]]);
    expect(paths(nextHistory(reloaded, { pathname: "/profile", routerIndex: 5 }, "REPLACE"))).toEqual(["/profile"]);
    const back = nextHistory(reloaded, { pathname: "/dashboard", routerIndex: 4 }, "BACK");
    expect(paths(back)).toEqual(["/dashboard", "/archive"]);
    expect(back.currentIndex).toBe(0);
    const forward = nextHistory(reloaded, { pathname: "/upload", routerIndex: 7 }, "GO");
    expect(paths(forward)).toEqual(["/archive", "/upload"]);
    expect(forward.currentIndex).toBe(1);
    expect(nextHistory(back, { pathname: "/archive", routerIndex: 5 }, "FORWARD")).toEqual({ ...back, currentIndex: 1 });
  });
});

describe("route titles and content names", () => {
  it.each([
    ["/dashboard", "routeTitle.dashboard", "nav.dashboard"],
    ["/notetaker-dashboard", "routeTitle.assignedSessions", "noteTaker.assignedSessions"],
    ["/session/abc", "routeTitle.session", "nav.session"],
    ["/sessions", "nav.brandName", "nav.brandName"],
    ["/folder/f1", "routeTitle.folder", "nav.folder"],
    ["/folders", "nav.brandName", "nav.brandName"],
    ["/captioner/x", "nav.brandName", "nav.brandName"],
    ["/toString", "nav.brandName", "nav.brandName"],
  ])("%s", (path, title, content) => {
    expect(routeTitleKey(path)).toBe(title);
    expect(contentLabelKey(path)).toBe(content);
  });
});

describe("path rules", () => {
  it.each([
    ["/notetaker-dashboard", true],
    ["/session/1", true],
    ["/captioner/1/review", true],
    ["/sessions", false],
    ["/archive", false],
  ])("a note-taker may stay on %s: %s", (path, allowed) => expect(isNoteTakerPath(path)).toBe(allowed));

  it("gives the recording and session screens the full width only", () => {
    expect(["/session/1", "/record", "/upload", "/captioner/1"].every(isFullWidthPath)).toBe(true);
    expect(["/sessions", "/dashboard", "/folders"].some(isFullWidthPath)).toBe(false);
  });
});

describe("search values", () => {
  it("keeps texts only and clears what the parent parse left", () => {
    const validate = textKeys(["recover", "folderId"]);
    expect(validate({ recover: "abc", folderId: "f1" })).toEqual({ recover: "abc", folderId: "f1" });
    expect(validate({ recover: "abc", folderId: 7 })).toEqual({ recover: "abc", folderId: undefined });
    expect(validate({ recover: true })).toEqual({ recover: undefined, folderId: undefined });
  });
});

describe("sidebar helpers", () => {
  it.each([
    [320 + 400, 560],
    [320 - 200, 260],
    [400, 400],
  ])("a drag to %i px is held at %i px", (width, held) => expect(clampSidebarWidth(width)).toBe(held));

  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", "MacIntel", 0, "macos"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", "MacIntel", 5, null],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Win32", 0, "windows"],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", "iPhone", 5, null],
    ["Mozilla/5.0 (Linux; Android 14)", "Linux armv8l", 5, null],
    ["Mozilla/5.0 (X11; Linux x86_64)", "Linux x86_64", 0, null],
  ])("%s on %s with %i touch points", (agent, platform, touch, target) => {
    expect(downloadTargetFor(agent, platform, touch)).toBe(target);
  });

  it("builds the installer address only with a site", () => {
    expect(installerUrl("https://get.example/", "macos")).toBe("https://get.example/download/macos/Vantrel.dmg");
    expect(installerUrl(undefined, "windows")).toBeNull();
  });
});

describe("expiry warning", () => {
  it.each([
    [250_000, "Your session expires in 5 minutes. Save your work to avoid losing progress."],
    [50_000, "Your session expires in 1 minute. Save your work to avoid losing progress."],
    [60_001, "Your session expires in 2 minutes. Save your work to avoid losing progress."],
  ])("%i ms left", (left, text) => expect(expiryWarningText(left)).toBe(text));
});

describe("reading preferences on the root element", () => {
  it.each([
    ["x-large", "dash", ["1.5", "none", '"–  "'], []],
    ["small", "circle", ["0.875", "circle", ""], []],
    ["huge", "star", ["1", "disc", ""], ['Unknown persisted textSize "huge"; using default', 'Unknown persisted bulletStyle "star"; using default']],
  ])("%s and %s", (textSize, bulletStyle, [scale, marker, glyph], warnings) => {
    capturedLogs.length = 0;
    const root = document.createElement("div");
    root.style.setProperty("--bullet-glyph", '"x"');
    applyReadingPreferences(textSize, bulletStyle, root);
    expect(["--reading-scale", "--bullet-marker", "--bullet-glyph"].map((name) => root.style.getPropertyValue(name))).toEqual([scale, marker, glyph]);
    expect(messagesAt("warn")).toEqual(warnings);
  });
});
