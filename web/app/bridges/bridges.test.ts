import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { capturedLogs, messagesAt } from "../services/testing/captured-log.ts";
import { openExternalUrl } from "./external-links.ts";
import { installStubHost, removeStubHost } from "../desktop/testing/stub-host.ts";
import { useZoom, zoomShortcutOf } from "./use-zoom.ts";
import { isWindowDecorated, isWindowMaximized, minimizeWindow, onWindowResized } from "./window-controls.ts";
import { setWebviewZoom } from "./webview-zoom.ts";
import { snapZoomLevel, stepZoomLevel } from "./zoom-levels.ts";
import { readPersistedZoom, useZoomStore } from "./zoom-store.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

beforeEach(() => {
  capturedLogs.length = 0;
});
afterEach(removeStubHost);

describe("openExternalUrl", () => {
  it.each([
    ["mailto:someone@example.com", "Refusing to open external URL with disallowed scheme: mailto:"],
    ["javascript:alert(1)", "Refusing to open external URL with disallowed scheme: javascript:"],
    ["example.com/page", "Refusing to open malformed external URL: example.com/page"],
  ])("refuses %s", async (url, warning) => {
    const host = installStubHost({ "plugin:opener|open_url": () => null });
    await expect(openExternalUrl(url)).resolves.toBe(false);
    expect(messagesAt("warn")).toContain(warning);
    expect(host.calls).toEqual([]);
  });

  it("hands a web link to the opener in the host, and answers false when it fails", async () => {
    const host = installStubHost({ "plugin:opener|open_url": () => null });
    await expect(openExternalUrl("https://example.com/a")).resolves.toBe(true);
    expect(host.calls).toEqual([{ cmd: "plugin:opener|open_url", args: { url: "https://example.com/a" } }]);
    installStubHost({});
    await expect(openExternalUrl("https://example.com/a")).resolves.toBe(false);
    expect(messagesAt("warn")).toContain("Failed to open external URL via opener plugin");
  });

  it("in a browser opens a new context cut off from this page", async () => {
    const opened = { opener: window as unknown };
    const open = vi.spyOn(window, "open").mockReturnValue(opened as Window);
    await expect(openExternalUrl("http://example.com/")).resolves.toBe(true);
    expect(open).toHaveBeenCalledWith("http://example.com/", "_blank");
    expect(opened.opener).toBeNull();
    open.mockReturnValue(null);
    await expect(openExternalUrl("http://example.com/")).resolves.toBe(false);
  });
});

describe("window controls and web view zoom", () => {
  it("answer neutral values in a browser", async () => {
    await expect(minimizeWindow()).resolves.toBeUndefined();
    await expect(isWindowDecorated()).resolves.toBe(true);
    await expect(isWindowMaximized()).resolves.toBe(false);
    await expect(setWebviewZoom(125)).resolves.toBe(false);
    expect(onWindowResized(() => {})).toBeTypeOf("function");
  });

  it("act on the calling window in the host and turn failures into warnings", async () => {
    const host = installStubHost({ "plugin:window|is_maximized": () => true, "plugin:webview|set_webview_zoom": () => null }, "panel-x");
    await expect(isWindowMaximized()).resolves.toBe(true);
    await expect(isWindowDecorated()).resolves.toBeNull();
    await minimizeWindow();
    expect(messagesAt("warn")).toEqual(expect.arrayContaining(["Failed to read window decoration state", "Failed to minimize window"]));
    await expect(setWebviewZoom(125)).resolves.toBe(true);
    expect(host.calls.at(-1)).toEqual({ cmd: "plugin:webview|set_webview_zoom", args: { scaleFactor: 1.25 } });
    expect(host.calls[0]).toEqual({ cmd: "plugin:window|is_maximized", args: { label: "panel-x" } });
    const resized = vi.fn();
    const stop = onWindowResized(resized);
    host.emit("window://resized", { width: 1 });
    stop();
    host.emit("window://resized", { width: 2 });
    expect(resized).toHaveBeenCalledTimes(1);
    expect(resized).toHaveBeenCalledWith();
  });
});

describe("zoom levels", () => {
  it.each([
    [72, 67],
    [85, 80],
    [1000, 200],
    [10, 50],
    [Number.NaN, 100],
    [125, 125],
  ])("snaps %s to %s", (level, preset) => {
    expect(snapZoomLevel(level)).toBe(preset);
  });

  it.each([
    [100, "in", 110],
    [110, "in", 125],
    [200, "in", 200],
    [50, "out", 50],
    [112, "out", 110],
    [112, "in", 125],
  ] as const)("steps %s %s to %s", (level, direction, expected) => {
    expect(stepZoomLevel(level, direction)).toBe(expected);
  });
});

describe("ZoomStore", () => {
  const zoom = () => useZoomStore.getState();
  beforeEach(() => {
    localStorage.clear();
    zoom().resetZoom();
  });

  it("persists only the level and steps from the stored level", () => {
    zoom().zoomIn();
    expect(localStorage.getItem("vt-zoom")).toBe('{"state":{"zoomLevel":110},"version":0}');
    // Another window wrote 150 meanwhile: this window steps from there.
    localStorage.setItem("vt-zoom", '{"state":{"zoomLevel":150},"version":0}');
    const revision = zoom().applyRevision;
    zoom().zoomIn();
    expect(zoom()).toMatchObject({ zoomLevel: 175, applyRevision: revision + 1 });
    zoom().setZoomLevel(72);
    expect(zoom().zoomLevel).toBe(67);
  });

  it("follows a usable stored level and keeps its own for a missing or odd one", () => {
    localStorage.setItem("vt-zoom", '{"state":{"zoomLevel":88},"version":0}');
    const revision = zoom().applyRevision;
    zoom().syncFromStorage();
    expect(zoom()).toMatchObject({ zoomLevel: 90, applyRevision: revision });
    localStorage.clear();
    zoom().syncFromStorage();
    expect(zoom().zoomLevel).toBe(90);
    localStorage.setItem("vt-zoom", '{"zoomLevel":125}');
    expect(readPersistedZoom()).toBeUndefined();
    localStorage.setItem("vt-zoom", "{not json");
    expect(readPersistedZoom()).toBeUndefined();
    expect(messagesAt("warn")).toEqual(expect.arrayContaining([expect.stringMatching(/^Stored zoom at "vt-zoom" is not in the expected/), "Could not read the stored zoom level"]));
  });

  it("takes over another window's level without writing it back", () => {
    const other = '{"state":{"zoomLevel":125},"version":0}';
    localStorage.setItem("vt-zoom", other);
    const writes = vi.spyOn(localStorage, "setItem");
    zoom().syncFromStorage();
    expect(zoom().zoomLevel).toBe(125);
    expect(writes).not.toHaveBeenCalled();
    writes.mockRestore();
    zoom().zoomIn();
    expect(localStorage.getItem("vt-zoom")).toBe('{"state":{"zoomLevel":150},"version":0}');
  });

  it("writes a stored level off the presets back snapped when it loads", async () => {
    localStorage.setItem("vt-zoom", '{"state":{"zoomLevel":112},"version":0}');
    await useZoomStore.persist.rehydrate();
    expect(zoom().zoomLevel).toBe(110);
    expect(localStorage.getItem("vt-zoom")).toBe('{"state":{"zoomLevel":110},"version":0}');
  });
});

describe("zoom shortcuts", () => {
  const key = (key: string, modifiers: Partial<Record<"metaKey" | "ctrlKey" | "altKey", boolean>>, code = "") => ({ key, code, metaKey: false, ctrlKey: false, altKey: false, ...modifiers });
  it.each([
    ["Control and = elsewhere", key("=", { ctrlKey: true }), false, "in"],
    ["Control and + elsewhere", key("+", { ctrlKey: true }), false, "in"],
    ["Control and - elsewhere", key("-", { ctrlKey: true }), false, "out"],
    ["Control and keypad 0", key("Insert", { ctrlKey: true }, "Numpad0"), false, "reset"],
    ["Command and = on a Mac", key("=", { metaKey: true }), true, "in"],
    ["Control and = on a Mac", key("=", { ctrlKey: true }), true, null],
    ["Command, Alt and = on a Mac", key("=", { metaKey: true, altKey: true }), true, null],
    ["Control and another key", key("k", { ctrlKey: true }), false, null],
  ] as const)("%s", (_name, event, mac, action) => {
    expect(zoomShortcutOf(event, mac)).toBe(action);
  });
});

describe("useZoom", () => {
  beforeEach(() => {
    localStorage.clear();
    useZoomStore.getState().resetZoom();
    document.documentElement.style.removeProperty("--app-zoom-factor");
  });

  it("applies the level in the host, takes the shortcut keys, and follows a storage event", async () => {
    const host = installStubHost({ "plugin:webview|set_webview_zoom": () => null });
    const { unmount } = renderHook(() => useZoom());
    const press = new KeyboardEvent("keydown", { key: "=", ctrlKey: true, cancelable: true, bubbles: true });
    await act(async () => {
      document.body.dispatchEvent(press);
    });
    expect(press.defaultPrevented).toBe(true);
    expect(useZoomStore.getState().zoomLevel).toBe(110);
    expect(host.calls.map((call) => call.args)).toContainEqual({ scaleFactor: 1.1 });
    expect(document.documentElement.style.getPropertyValue("--app-zoom-factor")).toBe("1.1");
    localStorage.setItem("vt-zoom", '{"state":{"zoomLevel":150},"version":0}');
    await act(async () => {
      window.dispatchEvent(new StorageEvent("storage", { key: "vt-zoom" }));
    });
    expect(useZoomStore.getState().zoomLevel).toBe(150);
    unmount();
  });

  it("in a browser changes the stored level but never sets the zoom factor", async () => {
    renderHook(() => useZoom());
    await act(async () => {
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "-", ctrlKey: true, bubbles: true }));
    });
    expect(localStorage.getItem("vt-zoom")).toBe('{"state":{"zoomLevel":90},"version":0}');
    expect(document.documentElement.style.getPropertyValue("--app-zoom-factor")).toBe("");
  });
});
