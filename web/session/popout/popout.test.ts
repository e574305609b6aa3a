// The pop-out protocol over a stand-in for the desktop host: snapshot reading, the bus's
// checks and failures, the main window's sender rules, window sizes and opening.
import { afterEach, describe, expect, it, vi } from "vitest";
import { makeLogger } from "../../app/core/logger.ts";
import { installStubHost, removeStubHost, type StubHandler } from "../../app/desktop/testing/stub-host.ts";
import { createPopoutBus } from "./bus.ts";
import { createPopoutCoordinator } from "./coordinator.ts";
import { usePoppedOutPanelsStore } from "./popped-out-store.ts";
import { createPopoutWindows, scaleForZoom } from "./popout-window.ts";
import { POPOUT_EVENTS, seekRequestSchema, SnapshotReader, snapshotEnvelopeSchema } from "./protocol.ts";
import { clampTime } from "./use-viewer-popout.tsx";
import { STORE_RESET_ORDER } from "../../app/wipe/clear-user-data.ts";

function warnings() {
  const seen: string[] = [];
  const sink = { log: () => {}, info: () => {}, error: () => {}, warn: (_prefix: string, _style: string, text: string) => void seen.push(text) };
  return { seen, log: makeLogger("Test", { threshold: "debug", console: () => sink }) };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const bookmark = (id: string, colour: string) => ({ id, timestamp: 1000, wordIndex: null, colour, updatedAt: "2025-01-01T00:00:00.000Z" });
const playback = { currentTimeMs: 5000, isPlaying: true, durationMs: 60000 };
const transcript = { names: { A: "Ada" }, colours: {}, showSpeakers: false, showTimestamps: true };

afterEach(() => {
  removeStubHost();
  usePoppedOutPanelsStore.getState().reset();
});

describe("reading snapshots", () => {
  it("ignores another protocol and warns once per window, however many arrive", () => {
    const { seen, log } = warnings();
    const reader = new SnapshotReader("s1", log);
    for (let i = 0; i < 3; i += 1) expect(reader.read({ protocolVersion: 0, sessionId: "s1", playback })).toBeNull();
    expect(reader.read({ protocolVersion: 1, sessionId: "other", playback })).toBeNull();
    expect(seen).toEqual(["Ignoring session-state from an unrecognised protocol; this window is showing stale state"]);
  });

  it("drops a bookmarks slice with one bad bookmark whole and applies the other slices; one warning", () => {
    const { seen, log } = warnings();
    const reader = new SnapshotReader("s1", log);
    const snapshot = { protocolVersion: 1, sessionId: "s1", playback, transcript, bookmarks: [bookmark("b1", "red"), bookmark("b2", "cyan")] };
    expect(reader.read(snapshotEnvelopeSchema.parse(snapshot))).toEqual({ playback, transcript });
    expect(reader.read(snapshotEnvelopeSchema.parse(snapshot))).toEqual({ playback, transcript });
    expect(seen).toEqual(["Dropped malformed session-state slices"]);
    // A receiver of playback only does not look at the other slices.
    const { seen: quiet, log: quietLog } = warnings();
    expect(new SnapshotReader("s1", quietLog, ["playback"], false).read({ ...snapshot, protocolVersion: 1 })).toEqual({ playback });
    expect(quiet).toEqual([]);
  });
});

describe("the bus", () => {
  it("drops a malformed payload with its issues, and strips fields its schema does not list", async () => {
    const host = installStubHost();
    const { seen, log } = warnings();
    const heard: unknown[] = [];
    const stop = createPopoutBus(log).listen(POPOUT_EVENTS.seekRequest, seekRequestSchema, (p) => heard.push(p));
    await stop.ready;
    host.emit(POPOUT_EVENTS.seekRequest, { sessionId: "s1", timeMs: "12" });
    host.emit(POPOUT_EVENTS.seekRequest, { sessionId: "s1", timeMs: 12, extra: true });
    expect(seen).toHaveLength(1);
    expect(seen[0]).toMatch(/^Dropped malformed vt:seek-request payload: timeMs: /);
    expect(heard).toEqual([{ sessionId: "s1", timeMs: 12 }]);
  });

  it("an unsubscribe called before its listen resolves still stops it", async () => {
    const host = installStubHost();
    const heard: unknown[] = [];
    const stop = createPopoutBus().listen(POPOUT_EVENTS.hello, snapshotEnvelopeSchema.partial(), (p) => heard.push(p));
    stop();
    await stop.ready;
    await tick();
    host.emit(POPOUT_EVENTS.hello, {});
    expect(heard).toEqual([]);
    expect(host.listenerCount(POPOUT_EVENTS.hello)).toBe(0);
  });

  it("sends to main through the relay, stamps its own label on one-window sends, and reports whether it was delivered", async () => {
    let windows = ["main", "panel-s1-notes"];
    const host = installStubHost({ popout_emit: () => null, "plugin:event|emit_to": () => null, "plugin:window|get_all_windows": () => windows }, "main");
    const { seen, log } = warnings();
    const bus = createPopoutBus(log);
    await expect(bus.sendToMain(POPOUT_EVENTS.addBookmark, { sessionId: "s1" })).resolves.toBe(true);
    await expect(bus.sendToWindow("panel-s1-notes", POPOUT_EVENTS.notesInsert, { sessionId: "s1", html: "<p>x</p>" })).resolves.toBe(true);
    windows = ["main"];
    await expect(bus.sendToWindow("panel-s1-notes", POPOUT_EVENTS.notesInsert, { sessionId: "s1", html: "<p>y</p>" })).resolves.toBe(false);
    expect(host.calls.filter((c) => c.cmd !== "plugin:window|get_all_windows")).toEqual([
      { cmd: "popout_emit", args: { event: "vt:add-bookmark", payload: { sessionId: "s1" } } },
      { cmd: "plugin:event|emit_to", args: { target: "panel-s1-notes", event: "vt:notes-insert", payload: { sessionId: "s1", html: "<p>x</p>", sourceLabel: "main" } } },
    ]);
    expect(seen).toEqual(["Failed to emit vt:notes-insert to panel-s1-notes"]);
  });

  it("in a plain browser sends nothing, listens to nothing and warns about nothing", async () => {
    const { seen, log } = warnings();
    const bus = createPopoutBus(log);
    const stop = bus.listen(POPOUT_EVENTS.hello, snapshotEnvelopeSchema, () => {});
    await stop.ready;
    stop();
    await bus.broadcast(POPOUT_EVENTS.hello, {});
    await expect(bus.sendToMain(POPOUT_EVENTS.addBookmark, { sessionId: "s1" })).resolves.toBe(false);
    await expect(bus.sendToWindow("panel-s1-notes", POPOUT_EVENTS.notesInsert, {})).resolves.toBe(false);
    expect(bus.currentLabel()).toBeNull();
    const windows = createPopoutWindows(log);
    await windows.open("s1", "notes", "Notes");
    await expect(windows.isOpen("s1", "notes")).resolves.toBe(false);
    await expect(windows.isMainOpen()).resolves.toBe(true);
    expect(seen).toEqual([]);
  });
});

describe("the main window's coordinator", () => {
  const coordinatorOn = (handlers: Partial<Record<string, StubHandler>> = {}) => {
    const host = installStubHost({ "plugin:event|emit": () => null, "plugin:window|get_all_windows": () => ["main"], ...handlers });
    const coordinator = createPopoutCoordinator("s1", { windowTitle: (id) => `${id} — Lecture`, zoomFactor: () => 2 });
    return { host, coordinator };
  };

  it("hears requests only from this session's pop-outs, and lifecycle reports only from the window they name", async () => {
    const { host, coordinator } = coordinatorOn();
    const seeks: number[] = [];
    const stopSeek = coordinator.subscribeSeekRequest((timeMs) => seeks.push(timeMs));
    const stopMount = coordinator.mount();
    await tick();
    const cases: [Record<string, unknown>, boolean][] = [
      [{ sessionId: "s1", timeMs: 1, sourceLabel: "panel-s1-transcript" }, true],
      [{ sessionId: "s1", timeMs: 2 }, false],
      [{ sessionId: "s1", timeMs: 3, sourceLabel: "main" }, false],
      [{ sessionId: "s1", timeMs: 4, sourceLabel: "panel-s2-transcript" }, false],
      [{ sessionId: "s2", timeMs: 5, sourceLabel: "panel-s2-transcript" }, false],
      [{ sessionId: "s1", timeMs: 6, sourceLabel: "panel-s10-transcript" }, false],
    ];
    for (const [payload] of cases) host.emit(POPOUT_EVENTS.seekRequest, payload);
    expect(seeks).toEqual(cases.filter(([, heard]) => heard).map(([p]) => p.timeMs));

    const report = (windowLabel: string, sourceLabel: string, state: string, panelId = "notes") =>
      host.emit(POPOUT_EVENTS.lifecycle, { sessionId: "s1", panelId, windowLabel, state, sourceLabel });
    report("panel-s1-notes", "panel-s1-notes", "ready");
    expect(coordinator.poppedPanelIds()).toEqual(["notes"]);
    // Another window of the session cannot mark the notes restored, with or without a true windowLabel.
    report("panel-s1-notes", "panel-s1-bookmarks", "closed");
    report("panel-s1-bookmarks", "panel-s1-bookmarks", "closed");
    expect(coordinator.poppedPanelIds()).toEqual(["notes"]);
    report("panel-s1-notes", "panel-s1-notes", "closed");
    expect(coordinator.poppedPanelIds()).toEqual([]);
    stopSeek();
    stopMount();
    expect(host.calls.filter((c) => c.cmd === "plugin:event|emit").map((c) => c.args)).toEqual([
      { event: "vt:popout-hello", payload: { sessionId: "s1" } },
      { event: "vt:popout-goodbye", payload: { sessionId: "s1" } },
    ]);
  });

  it("clamps a requested time to the media", () => {
    expect([clampTime(-5, 1000), clampTime(500, 1000), clampTime(5000, 1000), clampTime(5000, null)]).toEqual([0, 500, 1000, 5000]);
  });

  it("restores on mount the entries whose windows are gone, counting a failed check as open", async () => {
    const store = usePoppedOutPanelsStore.getState();
    store.markPoppedOut("s1", "notes");
    store.markPoppedOut("s2", "video");
    store.markPoppedOut("s1", "notes");
    const { coordinator } = coordinatorOn({ "plugin:window|get_all_windows": () => ["main", "panel-s2-video"] });
    coordinator.mount();
    await tick();
    await tick();
    expect(usePoppedOutPanelsStore.getState().popped).toEqual([{ sessionId: "s2", panelId: "video" }]);
    expect(STORE_RESET_ORDER).toContain("popped-out panels");
  });

  it("opens a window at the zoomed size, focuses one already open, and keeps the tile when opening fails", async () => {
    let open = ["main"];
    const create = vi.fn((args?: Record<string, unknown>) => {
      const options = args!.options as { label: string };
      if (options.label.endsWith("video")) throw "no display";
      open = [...open, options.label];
      return null;
    });
    const { host, coordinator } = coordinatorOn({ "plugin:window|get_all_windows": () => open, "plugin:webview|create_webview_window": create, "plugin:window|set_focus": () => null });
    await coordinator.onPopOut("transcript");
    await coordinator.onPopOut("transcript");
    await coordinator.onPopOut("details");
    await coordinator.onPopOut("video");
    expect(create.mock.calls.map(([args]) => args)).toEqual([
      {
        options: {
          url: "/popout/s1/transcript",
          title: "transcript — Lecture",
          width: 1040,
          height: 1440,
          minWidth: 720,
          minHeight: 640,
          resizable: true,
          dragDropEnabled: false,
          zoomHotkeysEnabled: false,
          label: "panel-s1-transcript",
        },
      },
      expect.objectContaining({ options: expect.objectContaining({ label: "panel-s1-video" }) }),
    ]);
    expect(host.calls.filter((c) => c.cmd === "plugin:window|set_focus").map((c) => c.args)).toEqual([{ label: "panel-s1-transcript" }]);
    expect(coordinator.poppedPanelIds()).toEqual(["transcript"]);
  });

  it("takes a lost creation race as success", async () => {
    let open = ["main"];
    const { coordinator } = coordinatorOn({
      "plugin:window|get_all_windows": () => open,
      "plugin:webview|create_webview_window": () => {
        open = ["main", "panel-s1-notes"];
        throw "label taken";
      },
    });
    await coordinator.onPopOut("notes");
    expect(coordinator.poppedPanelIds()).toEqual(["notes"]);
  });

  it("scales sizes by the zoom factor, clamped, leaving them for a factor that is no positive number", () => {
    const cases: [number, number, number][] = [
      [520, 1.5, 780],
      [320, 1.5, 480],
      [520, 10, 2080],
      [520, 0.1, 130],
      [520, 0, 520],
      [520, Number.NaN, 520],
      [520, Number.POSITIVE_INFINITY, 520],
      [333, 1.25, 416],
    ];
    expect(cases.map(([size, factor]) => scaleForZoom(size, factor))).toEqual(cases.map(([, , want]) => want));
  });
});
