import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { hasCaptionContent } from "./caption-content.ts";
import { isCaptionerPresent, sessionMeta, useCaptionerHeartbeat, useCaptionerPresence, type PresenceClock } from "./session-meta.ts";

const NOW = 1_800_000_000_000;

function fakeClock() {
  let now = NOW;
  const timers = new Map<number, { callback: () => void; ms: number }>();
  let next = 1;
  const clock: PresenceClock = {
    now: () => now,
    setInterval: (callback, ms) => (timers.set(next, { callback, ms }), next++),
    clearInterval: (timer) => void timers.delete(timer as number),
  };
  const advance = (ms: number) => {
    now += ms;
    for (const timer of timers.values()) timer.callback();
  };
  return { clock, advance, timers };
}

describe("captioner presence", () => {
  it.each([
    ["4 s old", String(NOW - 4_000), null, true],
    ["11,999 ms old", String(NOW - 11_999), null, true],
    ["12,000 ms old", String(NOW - 12_000), null, false],
    ["13 s old", String(NOW - 13_000), null, false],
    ["13 s old but changed here 3 s ago", String(NOW - 13_000), NOW - 3_000, true],
    ["13 s old, changed here 12 s ago", String(NOW - 13_000), NOW - 12_000, false],
    ["ahead of this clock", String(NOW + 60_000), null, true],
    ['"0"', "0", NOW, false],
    ["not a number", "soon", NOW, false],
    ["absent", undefined, NOW, false],
  ])("a heartbeat %s: %s", (_name, value, changeSeenAt, present) => {
    expect(isCaptionerPresent(value, NOW, changeSeenAt)).toBe(present);
  });

  it("counts a heartbeat that moves here even when the captioner's clock is behind, but not a stale first value", () => {
    const doc = new Y.Doc();
    sessionMeta(doc).set("captionerLastSeen", String(NOW - 60_000));
    const { clock, advance } = fakeClock();
    const { result } = renderHook(() => useCaptionerPresence(doc, clock));
    expect(result.current).toBe(false);
    act(() => sessionMeta(doc).set("captionerLastSeen", String(NOW - 55_000)));
    expect(result.current).toBe(true);
    act(() => advance(6_000));
    expect(result.current).toBe(true);
    act(() => advance(6_000));
    expect(result.current).toBe(false);
    act(() => sessionMeta(doc).set("captionerLastSeen", "0"));
    expect(result.current).toBe(false);
  });

  it("beats at once and every 5 s, and writes 0 on leaving", () => {
    const doc = new Y.Doc();
    const { clock, advance, timers } = fakeClock();
    const { unmount } = renderHook(() => useCaptionerHeartbeat(doc, true, clock));
    expect(sessionMeta(doc).get("captionerLastSeen")).toBe(String(NOW));
    expect([...timers.values()].map((timer) => timer.ms)).toEqual([5_000]);
    advance(5_000);
    expect(sessionMeta(doc).get("captionerLastSeen")).toBe(String(NOW + 5_000));
    unmount();
    expect(sessionMeta(doc).get("captionerLastSeen")).toBe("0");
    expect(timers.size).toBe(0);
  });
});

describe("hasCaptionContent", () => {
  const fragmentOf = (build: (fragment: Y.XmlFragment) => void) => {
    const fragment = new Y.Doc().getXmlFragment("default");
    build(fragment);
    return fragment;
  };
  const paragraph = (...children: (Y.XmlText | Y.XmlElement)[]) => {
    const element = new Y.XmlElement("paragraph");
    element.insert(0, children);
    return element;
  };
  it.each([
    ["empty", () => {}, false],
    ["one empty paragraph", (f: Y.XmlFragment) => f.insert(0, [paragraph()]), false],
    ["a paragraph of spaces", (f: Y.XmlFragment) => f.insert(0, [paragraph(new Y.XmlText("   "))]), false],
    ["a paragraph with words", (f: Y.XmlFragment) => f.insert(0, [paragraph(), paragraph(new Y.XmlText("Hi"))]), true],
    ["an empty heading", (f: Y.XmlFragment) => f.insert(0, [new Y.XmlElement("heading")]), true],
    ["a formula in a paragraph", (f: Y.XmlFragment) => f.insert(0, [paragraph(new Y.XmlElement("inlineMath"))]), true],
  ])("%s: %s", (_name, build, expected) => {
    expect(hasCaptionContent(fragmentOf(build))).toBe(expected);
  });
});
