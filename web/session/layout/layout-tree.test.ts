// The layout tree operations and the panel rules.
import { describe, expect, it } from "vitest";
import { acceptChange, addPanel, normaliseLayout, panelSet, removePanel, sameStructure, smallestTileHeight, smallestTileWidth, type Layout, type LayoutNode } from "./layout-tree.ts";
import { availablePanels, defaultLayout, enforcePanelLimit, panelLimit, stripUnavailablePanels, togglePanel, type PanelFlags } from "./panels.ts";

const AUDIO: PanelFlags = { isVideo: false, isPdf: false, hasProNotes: false, showNotes: true, showStudyAssistant: true, isPodium: false };
const row = (first: LayoutNode, second: LayoutNode, splitPercentage = 50): LayoutNode => ({ direction: "row", first, second, splitPercentage });
const column = (first: LayoutNode, second: LayoutNode, splitPercentage = 50): LayoutNode => ({ direction: "column", first, second, splitPercentage });

describe("tree operations", () => {
  it.each<[string, Layout, string, Layout]>([
    ["a lone tile", "notes", "notes", null],
    ["one side of a split", row("transcript", "notes"), "notes", "transcript"],
    ["a tile deep inside", row(column("video", "transcript", 25), "notes"), "video", row("transcript", "notes")],
    ["every tile of the id", row("notes", column("notes", "quiz")), "notes", "quiz"],
    ["a tab, clamping the active one", { tabs: ["notes", "quiz", "bookmarks"], activeTabIndex: 2 }, "bookmarks", { tabs: ["notes", "quiz"], activeTabIndex: 1 }],
    ["a tab of two", { tabs: ["notes", "quiz"], activeTabIndex: 0 }, "notes", "quiz"],
    ["a child of an n-way split, sharing equally", { direction: "row", children: ["a", "b", "c"], splitPercentages: [20, 30, 50] }, "a", { direction: "row", children: ["b", "c"], splitPercentages: [50, 50] }],
  ])("removes %s", (_name, tree, id, expected) => {
    expect(removePanel(tree, id)).toEqual(expected);
  });

  it.each<[string, Layout, Layout]>([
    ["a two-way share under 5", row("a", "b", 3), row("a", "b", 50)],
    ["a two-way share over 95", row("a", "b", 97), row("a", "b", 50)],
    ["an n-way share under 5", { direction: "row", children: ["a", "b", "c"], splitPercentages: [2, 49, 49] }, { direction: "row", children: ["a", "b", "c"], splitPercentages: [100 / 3, 100 / 3, 100 / 3] }],
    ["a one-tab group and a one-child split", { direction: "column", children: [{ tabs: ["a"], activeTabIndex: 0 }] }, "a"],
    ["an empty tab group beside a tile", row({ tabs: [], activeTabIndex: 0 }, "b"), "b"],
  ])("normalises %s", (_name, tree, expected) => {
    expect(normaliseLayout(tree)).toEqual(expected);
  });

  it("measures the narrowest and lowest tile and tells structure from shares", () => {
    const tree = row(column("video", "transcript", 25), "notes", 60);
    expect([smallestTileWidth(tree, 1000), smallestTileHeight(tree, 800)]).toEqual([400, 200]);
    expect(smallestTileWidth({ direction: "row", children: ["a", "b"], splitPercentages: [80, 20] }, 1000)).toBe(200);
    expect([...panelSet(tree)].sort()).toEqual(["notes", "transcript", "video"]);
    expect(sameStructure(tree, row(column("video", "transcript", 50), "notes", 30))).toBe(true);
    expect(sameStructure(row("a", "b"), { type: "split", direction: "row", children: ["a", "b"], splitPercentages: [40, 60] })).toBe(true);
    expect(sameStructure(row("a", "b"), row("b", "a"))).toBe(false);
    expect(sameStructure(row("a", "b"), column("a", "b"))).toBe(false);
  });

  it.each([
    [1000, 600, "row"],
    [600, 1000, "column"],
    [600, 600, "row"],
    [undefined, undefined, "row"],
  ] as const)("adds beside one tile in %s×%s as a %s at 70", (width, height, direction) => {
    expect(addPanel("transcript", "notes", width, height)).toEqual({ direction, first: "transcript", second: "notes", splitPercentage: 70 });
  });

  it("refuses a resize under 258 px that narrows, and takes any drag", () => {
    const before = row("transcript", "notes", 50);
    expect(acceptChange(row("transcript", "notes", 65), before, 800, 600)).toEqual(row("transcript", "notes", 65));
    expect(acceptChange(row("transcript", "notes", 75), before, 800, 600)).toBe(before);
    expect(acceptChange(column("transcript", "notes", 80), column("transcript", "notes"), 800, 600)).toEqual(column("transcript", "notes"));
    // Already under the size: widening it is taken.
    const squeezed = row("transcript", "notes", 80);
    expect(acceptChange(row("transcript", "notes", 75), squeezed, 800, 600)).toEqual(row("transcript", "notes", 75));
    const dragged = row("notes", "transcript", 90);
    expect(acceptChange(dragged, before, 800, 600)).toBe(dragged);
  });
});

describe("panels", () => {
  it.each<[string, "audio" | "video" | "pdf", Partial<PanelFlags>, Layout]>([
    ["audio", "audio", {}, row("transcript", "notes")],
    ["video", "video", { isVideo: true }, row(column("video", "transcript", 25), "notes")],
    ["pdf", "pdf", { isPdf: true }, row("document", "notes")],
    ["podium audio", "audio", { isPodium: true }, row(row("transcript", "notes"), "aiNotes", 66)],
    ["audio with professional notes", "audio", { hasProNotes: true }, { direction: "row", first: row("transcript", "notes"), second: "proNotes", splitPercentage: 70 }],
    ["a note-taker's audio", "audio", { hasProNotes: true, showNotes: false, showStudyAssistant: false }, row("transcript", "proNotes", 70)],
  ])("gives the %s default", (_name, type, flags, expected) => {
    expect(defaultLayout(type, { ...AUDIO, ...flags }, 1200, 800)).toEqual(expected);
  });

  it("offers panels by the session's facts, in list order", () => {
    expect(availablePanels(AUDIO)).toEqual(["transcript", "notes", "bookmarks", "assistant"]);
    expect(availablePanels({ ...AUDIO, isVideo: true, hasQuiz: true, isPodium: true })).toEqual(["video", "transcript", "notes", "aiNotes", "bookmarks", "assistant", "quiz"]);
    expect(availablePanels({ ...AUDIO, isVideo: true, readingVoiceActive: true })[0]).toBe("transcript");
    expect(availablePanels({ ...AUDIO, isPdf: true })).toEqual(["document", "notes", "assistant"]);
    expect(availablePanels({ ...AUDIO, hasProNotes: true, showNotes: false, showStudyAssistant: false })).toEqual(["transcript", "proNotes"]);
  });

  it("strips what the session does not have", () => {
    const saved = row(row("transcript", "bookmarks"), row("document", "notes"));
    expect(stripUnavailablePanels(saved, { ...AUDIO, isPdf: true })).toEqual(row("document", "notes"));
    expect(stripUnavailablePanels(row(column("video", "transcript", 25), "notes"), AUDIO)).toEqual(row("transcript", "notes"));
  });

  it("keeps to the window's panel limit", () => {
    expect([1200, 641, 640, 451, 450].map(panelLimit)).toEqual([Infinity, Infinity, 2, 2, 1]);
    const available = availablePanels(AUDIO);
    const audio = row("transcript", "notes");
    // A third panel at 600 px replaces the last open one of the list.
    expect(togglePanel(audio, "bookmarks", available, panelLimit(600), 600, 800)).toEqual(row("transcript", "bookmarks", 70));
    expect(togglePanel(audio, "notes", available, 2)).toBe("transcript");
    expect(togglePanel(audio, "bookmarks", available, Infinity, 1200, 800)).toEqual(row(audio, "bookmarks", 70));
    expect(togglePanel("transcript", "assistant", available, 1)).toBe("assistant");
    // Narrowing from 1200 to 420 px closes from the end of the list down to one.
    const wide = row(row("assistant", "transcript"), row("bookmarks", "notes"));
    expect(enforcePanelLimit(wide, available, panelLimit(600))).toEqual(row("transcript", "notes"));
    expect(enforcePanelLimit(wide, available, panelLimit(420))).toBe("transcript");
  });
});
