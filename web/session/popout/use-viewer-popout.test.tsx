// The viewer's side of a pop-out's "Add to Notes": the request lands in the notes (the notes window
// while notes are out, else the viewer's own insert) and is confirmed only once it has landed.
import "../../i18n/index.ts";
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installStubHost, removeStubHost } from "../../app/desktop/testing/stub-host.ts";
import { createPopoutCoordinator } from "./coordinator.ts";
import { usePoppedOutPanelsStore } from "./popped-out-store.ts";
import { POPOUT_EVENTS } from "./protocol.ts";
import { useViewerPopout, type ViewerPopoutInput } from "./use-viewer-popout.tsx";

const toasts = vi.hoisted(() => [] as { kind: string; title: string }[]);
vi.mock("sonner", () => {
  const record = (kind: string) => (title: string) => void toasts.push({ kind, title });
  return { toast: { success: record("success"), error: record("error") } };
});

afterEach(() => {
  cleanup();
  removeStubHost();
  usePoppedOutPanelsStore.getState().reset();
  toasts.length = 0;
});

const noop = () => {};

function viewer(options: { notesOut: boolean; notesWindowOpen: boolean; viewerInserts: boolean }) {
  const windows = ["main", "panel-s1-bookmarks", ...(options.notesWindowOpen ? ["panel-s1-notes"] : [])];
  const host = installStubHost({
    "plugin:event|emit": () => null,
    "plugin:event|emit_to": () => null,
    "plugin:window|get_all_windows": () => windows,
    "plugin:window|close": () => null,
  });
  usePoppedOutPanelsStore.getState().markPoppedOut("s1", "bookmarks");
  if (options.notesOut) usePoppedOutPanelsStore.getState().markPoppedOut("s1", "notes");
  const addToNotes = vi.fn(() => options.viewerInserts);
  const input: ViewerPopoutInput = {
    coordinator: createPopoutCoordinator("s1", { windowTitle: (id) => id, zoomFactor: () => 1 }),
    titleOf: (id) => id,
    playback: { subscribeTime: () => noop, getCurrentTimeMs: () => 0, subscribePlaying: () => noop, isPlaying: () => false, durationMs: 10_000 },
    bookmarks: [],
    transcript: { names: {}, colours: {}, showSpeakers: true, showTimestamps: true },
    handlers: { seek: noop, addToNotes },
  };
  renderHook(() => useViewerPopout(input));
  const request = () => host.emit(POPOUT_EVENTS.addToNotesRequest, { sessionId: "s1", html: "<p>&lt;b&gt;Tom</p>", sourceLabel: "panel-s1-bookmarks" });
  const notesInserts = () => host.calls.filter((call) => call.cmd === "plugin:event|emit_to").map((call) => call.args);
  return { host, addToNotes, request, notesInserts };
}

describe("a pop-out's Add to Notes request", () => {
  it("goes to the open notes window and is confirmed", async () => {
    const { host, addToNotes, request, notesInserts } = viewer({ notesOut: true, notesWindowOpen: true, viewerInserts: true });
    await waitFor(() => expect(host.listenerCount(POPOUT_EVENTS.addToNotesRequest)).toBe(1));
    request();
    await waitFor(() => expect(toasts).toEqual([{ kind: "success", title: "Added to notes" }]));
    expect(notesInserts()).toEqual([{ target: "panel-s1-notes", event: "vt:notes-insert", payload: { sessionId: "s1", html: "<p>&lt;b&gt;Tom</p>", sourceLabel: "main" } }]);
    expect(addToNotes).not.toHaveBeenCalled();
  });

  it("reports failure and takes the notes back when their window is gone", async () => {
    const { host, request, notesInserts } = viewer({ notesOut: true, notesWindowOpen: false, viewerInserts: true });
    await waitFor(() => expect(host.listenerCount(POPOUT_EVENTS.addToNotesRequest)).toBe(1));
    request();
    await waitFor(() => expect(toasts).toEqual([{ kind: "error", title: "Notes are still loading. Try again in a moment." }]));
    await waitFor(() => expect(usePoppedOutPanelsStore.getState().poppedForSession("s1")).toEqual(["bookmarks"]));
    expect(notesInserts()).toEqual([]);
  });

  it.each([
    ["is confirmed when the viewer's notes took it", true, [{ kind: "success", title: "Added to notes" }]],
    ["is not confirmed when they did not", false, []],
  ])("with the notes in this window %s", async (_name, viewerInserts, expected) => {
    const { host, addToNotes, request } = viewer({ notesOut: false, notesWindowOpen: false, viewerInserts });
    await waitFor(() => expect(host.listenerCount(POPOUT_EVENTS.addToNotesRequest)).toBe(1));
    request();
    expect(addToNotes).toHaveBeenCalledWith("<p>&lt;b&gt;Tom</p>");
    expect(toasts).toEqual(expected);
  });
});
