import { describe, expect, it, vi } from "vitest";
import { panelSet, type Layout } from "../../session/layout/index.ts";
import { DEFAULT_RECORDING_LAYOUT, limitRecordingPanels, readRecordingLayout, RECORDING_LAYOUT_KEY, recordingPanelLimit, toggleRecordingPanel } from "./recording-layout.ts";
import { formatSaveDuration, LengthLimit, restoredDurationSeconds, SilenceWatch } from "./recording-rules.ts";

const ALL = ["notes", "captions", "slides"];
const three: Layout = { direction: "row", first: { direction: "row", first: "notes", second: "captions", splitPercentage: 50 }, second: "slides", splitPercentage: 70 };
const open = (tree: Layout) => [...panelSet(tree)].sort();

function storageWith(value: string | null): () => Storage {
  const map = new Map<string, string>(value === null ? [] : [[RECORDING_LAYOUT_KEY, value]]);
  return () => ({ getItem: (key: string) => map.get(key) ?? null, setItem: (key: string, v: string) => map.set(key, v) }) as unknown as Storage;
}

describe("recording panels", () => {
  it.each([
    [450, 1],
    [451, 2],
    [640, 2],
    [641, Infinity],
  ])("a %i px window holds %s panels", (width, limit) => {
    expect(recordingPanelLimit(width)).toBe(limit);
  });

  it("narrowing closes slides, then captions, keeping notes", () => {
    expect(open(limitRecordingPanels(three, 2))).toEqual(["captions", "notes"]);
    expect(limitRecordingPanels(three, 1)).toBe("notes");
  });

  it.each<[string, Layout, "notes" | "captions" | "slides", string[], number, string[]]>([
    ["closes an open panel", three, "captions", ALL, Infinity, ["notes", "slides"]],
    ["makes the only panel of an empty layout", null, "slides", ALL, Infinity, ["slides"]],
    ["at the limit closes the last open one first", { direction: "row", first: "notes", second: "captions" }, "slides", ALL, 2, ["notes", "slides"]],
    ["at a limit of one swaps the panel", "notes", "captions", ALL, 1, ["captions"]],
    ["refuses an unavailable panel", "notes", "slides", ["notes", "captions"], Infinity, ["notes"]],
  ])("toggling %s", (_name, tree, panel, available, limit, expected) => {
    expect(open(toggleRecordingPanel(tree, panel, available, limit, 1200, 800))).toEqual(expected);
  });

  it("adds in a column when a row would squeeze a pane under 258 px", () => {
    const next = toggleRecordingPanel({ direction: "row", first: "notes", second: "captions" }, "slides", ALL, Infinity, 600, 900);
    expect(next).toMatchObject({ direction: "column", second: "slides" });
  });

  it("reads the stored tree without unavailable panels, and the default when broken", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(readRecordingLayout(["notes", "slides"], storageWith(JSON.stringify(three)))).toEqual({ direction: "row", first: "notes", second: "slides", splitPercentage: 70 });
    expect(readRecordingLayout(ALL, storageWith(null))).toEqual(DEFAULT_RECORDING_LAYOUT);
    // Without live captions the default keeps only the notes.
    expect(readRecordingLayout(["notes"], storageWith("{not json"))).toBe("notes");
    expect(readRecordingLayout(ALL, storageWith(JSON.stringify({ direction: "row", first: "notes", second: "video" })))).toEqual(DEFAULT_RECORDING_LAYOUT);
    warn.mockRestore();
  });
});

describe("recording clocks", () => {
  it("warns once at 10,500 s across pauses and stops at 10,800 s", () => {
    const limit = new LengthLimit();
    expect([10_499, 10_500, 10_501, 10_500, 10_799].map((s) => limit.check(s))).toEqual([null, "warn", null, null, null]);
    expect(limit.check(10_800)).toBe("stop");
  });

  it("warns after 15 s of silence, once a stretch, and again after sound", () => {
    const quiet = new Uint8Array(64).fill(128);
    const loud = Uint8Array.from({ length: 64 }, (_, i) => (i % 2 ? 200 : 56));
    const watch = new SilenceWatch();
    const warned = [0, 14_999, 15_000, 16_000].map((at) => watch.sample(quiet, at));
    expect(warned).toEqual([false, false, true, false]);
    expect(watch.sample(loud, 17_000)).toBe(false);
    expect([18_000, 33_000].map((at) => watch.sample(quiet, at))).toEqual([false, true]);
    // A hidden page forgets the start of the stretch.
    watch.sample(loud, 34_000);
    watch.sample(quiet, 35_000);
    watch.forget();
    expect(watch.sample(quiet, 50_001)).toBe(false);
  });

  it.each([
    [null, 600_000, 100],
    [0, 600_000, 100],
    [12_400, 600_000, 12],
  ])("a restored entry of %s ms and %i bytes opens at %i s", (durationMs, size, seconds) => {
    expect(restoredDurationSeconds(durationMs, size)).toBe(seconds);
  });

  it("shows the save dialog's duration in hours, minutes and seconds", () => {
    expect(formatSaveDuration(3_723)).toBe("01 hrs 02 mins 03 secs");
  });
});
