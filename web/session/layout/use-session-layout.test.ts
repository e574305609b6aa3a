// The saved layout and the layout state: validation of what storage gives back, late facts,
// saving, the panel limit while the window narrows, and the video tile under a reading voice.
import { act, renderHook } from "@testing-library/react";
import { toast } from "sonner";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import type { LayoutNode } from "./layout-tree.ts";
import { useSessionLayout, type SessionLayoutInput } from "./use-session-layout.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("sonner", () => ({ toast: { error: vi.fn(), success: vi.fn() } }));

const AUDIO: SessionLayoutInput = {
  sessionType: "audio",
  isVideo: false,
  isPdf: false,
  hasProNotes: false,
  showNotes: true,
  showStudyAssistant: true,
  isPodium: false,
  containerWidth: 1200,
  containerHeight: 800,
};
const row = (first: LayoutNode, second: LayoutNode, splitPercentage = 50): LayoutNode => ({ direction: "row", first, second, splitPercentage });
const render = (input: Partial<SessionLayoutInput> = {}) => renderHook((props: SessionLayoutInput) => useSessionLayout(props), { initialProps: { ...AUDIO, ...input } });

beforeEach(() => {
  localStorage.clear();
  capturedLogs.length = 0;
  vi.mocked(toast.success).mockClear();
});

describe("reading the saved layout", () => {
  it.each([
    ["text that is no JSON", "{layout"],
    ["an unknown direction", JSON.stringify({ layout: { direction: "diagonal", first: "transcript", second: "notes" } })],
    ["an unknown panel id", JSON.stringify({ layout: row("transcript", "chat") })],
    ["a share that is text", JSON.stringify({ layout: { direction: "row", first: "transcript", second: "notes", splitPercentage: "50" } })],
    ["a split without its second side", JSON.stringify({ layout: { direction: "row", first: "transcript" } })],
    ["n-way shares of the wrong count", JSON.stringify({ layout: { direction: "row", children: ["transcript", "notes"], splitPercentages: [100] } })],
    ["a dock position not offered", JSON.stringify({ layout: row("transcript", "notes"), dock: "left" })],
    ["a number as the layout", "42"],
  ])("falls back to the default on %s, with a warning, keeping the stored value", (_name, value) => {
    localStorage.setItem("vt-session-viewer-layout-audio", value);
    const { result } = render();
    expect(result.current.mosaicLayout).toEqual(row("transcript", "notes"));
    expect(result.current).toMatchObject({ hasSavedLayout: false, dockPosition: "floating" });
    expect(messagesAt("warn")).toEqual(['Saved layout under "vt-session-viewer-layout-audio" is not a valid layout; using the default layout']);
    expect(localStorage.getItem("vt-session-viewer-layout-audio")).toBe(value);
  });

  it("reads a bare tree from the older key with the default settings, without the retired panel", () => {
    localStorage.setItem("vt-session-viewer-layout", JSON.stringify(row("details", row("notes", "transcript", 40))));
    const { result } = render();
    expect(result.current).toMatchObject({ mosaicLayout: row("notes", "transcript", 40), hasSavedLayout: true, dockPosition: "floating", isDocked: false, showWaveform: false, captionFontSize: "medium" });
  });

  it("strips panels the session lacks without touching the stored value", () => {
    const stored = JSON.stringify({ layout: row(row("document", "transcript"), "notes"), dock: "bottom", showWaveform: true });
    localStorage.setItem("vt-session-viewer-layout-pdf", stored);
    const { result } = render({ sessionType: "pdf", isPdf: true });
    expect(result.current).toMatchObject({ mosaicLayout: row("document", "notes"), dockPosition: "bottom", isDocked: true, showWaveform: true });
    expect(localStorage.getItem("vt-session-viewer-layout-pdf")).toBe(stored);
  });
});

describe("late facts", () => {
  it("takes the video default when the video arrives and nothing is saved", () => {
    const view = render();
    view.rerender({ ...AUDIO, sessionType: "video", isVideo: true });
    expect(view.result.current.mosaicLayout).toEqual(row({ direction: "column", first: "video", second: "transcript", splitPercentage: 25 }, "notes"));
  });

  it.each([
    ["nothing saved", null, row(row("transcript", "notes"), "proNotes", 70)],
    ["a layout saved before professional notes", { layout: row("notes", "transcript") }, row(row("notes", "transcript"), "proNotes", 70)],
    ["a layout saved with the choice made", { layout: row("notes", "transcript"), proNotesChoiceSaved: true }, row("notes", "transcript")],
  ])("adds professional notes when they arrive: %s", (_name, saved, expected) => {
    if (saved) localStorage.setItem("vt-session-viewer-layout-audio", JSON.stringify(saved));
    const view = render();
    view.rerender({ ...AUDIO, hasProNotes: true });
    expect(view.result.current.mosaicLayout).toEqual(expected);
  });
});

describe("saving and the window", () => {
  it("saves the layout and settings, recording the professional-notes choice", () => {
    const { result } = render({ hasProNotes: true });
    act(() => result.current.setDockPosition("top"));
    act(() => result.current.handleTogglePanel("proNotes"));
    act(() => result.current.saveLayout());
    expect(JSON.parse(localStorage.getItem("vt-session-viewer-layout-audio")!)).toEqual({
      layout: row("transcript", "notes"),
      dock: "top",
      showWaveform: false,
      abstractOpen: false,
      captionFontSize: "medium",
      captionPosition: "bottom",
      captionOverlayOverride: null,
      proNotesChoiceSaved: true,
    });
    expect(toast.success).toHaveBeenCalledExactlyOnceWith("Layout saved");
    expect(result.current.hasSavedLayout).toBe(true);

    act(() => result.current.handleTogglePanel("bookmarks"));
    act(() => result.current.loadSaved());
    expect(result.current.mosaicLayout).toEqual(row("transcript", "notes"));
  });

  it("only warns when storage refuses the write", () => {
    const { result } = render();
    vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    act(() => result.current.saveLayout());
    expect(messagesAt("warn")).toEqual(["localStorage write failed when saving layout"]);
    expect(toast.success).not.toHaveBeenCalled();
    expect(result.current.hasSavedLayout).toBe(false);
  });

  it("closes panels from the end of the list as the window narrows", () => {
    const view = render();
    act(() => view.result.current.handleTogglePanel("bookmarks"));
    act(() => view.result.current.handleTogglePanel("assistant"));
    expect(view.result.current.activePanelIds).toHaveLength(4);
    view.rerender({ ...AUDIO, containerWidth: 600 });
    expect(view.result.current.activePanelIds.sort()).toEqual(["notes", "transcript"]);
    view.rerender({ ...AUDIO, containerWidth: 420 });
    expect(view.result.current.mosaicLayout).toBe("transcript");
  });

  it("puts the video tile away while a reading voice plays and back afterwards", () => {
    const video = { ...AUDIO, sessionType: "video" as const, isVideo: true };
    const view = render(video);
    const before = view.result.current.mosaicLayout;
    view.rerender({ ...video, readingVoiceActive: true });
    expect(view.result.current.mosaicLayout).toEqual(row("transcript", "notes"));
    expect(view.result.current.availablePanelIds).not.toContain("video");
    view.rerender({ ...video, readingVoiceActive: false });
    expect(view.result.current.mosaicLayout).toEqual(before);
  });
});
