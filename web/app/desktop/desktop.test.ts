// The door to the desktop host over a stand-in for the host's global.
import { afterEach, describe, expect, it } from "vitest";
import { computeShellFlags } from "./shell-flags.ts";
import { installStubHost as installHost, removeStubHost } from "./testing/stub-host.ts";
import {
  ask,
  call,
  Channel,
  emit,
  emitTo,
  forgetLoadedStores,
  getCurrentWebview,
  getCurrentWindow,
  getVersion,
  HOST_GLOBAL,
  listen,
  NO_DESKTOP_HOST,
  once,
  Store,
  WebviewWindow,
  writeTextFile,
} from "./index.ts";

afterEach(removeStubHost);

describe("desktop bridge", () => {
  it("fails every call outside the desktop host", async () => {
    await expect(call("load_auth_tokens")).resolves.toEqual({ ok: false, error: new Error(NO_DESKTOP_HOST) });
    await expect(listen("x", () => {})).rejects.toBe(NO_DESKTOP_HOST);
    await expect(getVersion()).rejects.toThrow(NO_DESKTOP_HOST);
    expect(() => getCurrentWindow()).toThrow(NO_DESKTOP_HOST);
    expect(() => new Channel()).toThrow(NO_DESKTOP_HOST);
  });

  it("answers an outcome for every call and never throws", async () => {
    installHost({
      load_auth_tokens: () => ({ accessToken: "a", refreshToken: "r" }),
      store_auth_tokens: () => Promise.reject({ kind: "keychain", message: "locked" }),
      clear_auth_tokens: () => {
        throw "denied";
      },
      list_recording_files: () => [{ recordingId: 7 }],
    });
    await expect(call("load_auth_tokens")).resolves.toEqual({ ok: true, value: { accessToken: "a", refreshToken: "r" } });
    const refused = await call("store_auth_tokens", { accessToken: "a", refreshToken: "r" });
    expect(refused).toEqual({ ok: false, error: new Error("locked") });
    expect(!refused.ok && refused.error.cause).toEqual({ kind: "keychain", message: "locked" });
    await expect(call("clear_auth_tokens")).resolves.toEqual({ ok: false, error: new Error("denied") });
    await expect(call("list_recording_files")).resolves.toEqual({ ok: false, error: new Error("Native command list_recording_files answered an unexpected value") });
    await expect(call("plugin:app|version")).resolves.toEqual({ ok: false, error: new Error("Command plugin:app|version not found") });
  });

  it("takes only known commands with their own arguments", async () => {
    installHost({ "plugin:opener|open_url": () => null });
    // @ts-expect-error: no such command
    await call("open_everything");
    // @ts-expect-error: open_url takes { url: string }
    await call("plugin:opener|open_url", { href: "https://example.com" });
    // @ts-expect-error: store_auth_tokens needs its arguments
    await call("store_auth_tokens");
    await expect(call("plugin:opener|open_url", { url: "https://example.com" })).resolves.toEqual({ ok: true, value: null });
  });

  it("serialises channels as their id and delivers their messages", () => {
    const host = installHost();
    const got: unknown[] = [];
    const channel = new Channel<unknown>();
    channel.onmessage = (m) => got.push(m);
    expect(JSON.parse(JSON.stringify({ preview: channel }))).toEqual({ preview: { __vtChannel: channel.id } });
    host.send(channel.id, 1);
    host.send(channel.id, { frame: 2 });
    expect(got).toEqual([1, { frame: 2 }]);
  });

  it("tells the desktop host by its injected global", () => {
    expect(computeShellFlags(window, { platform: "Linux x86_64" })).toEqual({ isDesktopShell: false, isDesktopNonMac: false });
    expect(computeShellFlags({ [HOST_GLOBAL]: {} }, { platform: "Linux x86_64" })).toEqual({ isDesktopShell: true, isDesktopNonMac: true });
    expect(computeShellFlags({ [HOST_GLOBAL]: {} }, { platform: "MacIntel" }).isDesktopNonMac).toBe(false);
    expect(computeShellFlags({}, { platform: "Win32" })).toEqual({ isDesktopShell: false, isDesktopNonMac: false });
    expect(computeShellFlags(undefined, undefined)).toEqual({ isDesktopShell: false, isDesktopNonMac: false });
  });

  it("listens locally, once or until stopped, and emits through the event commands", async () => {
    const host = installHost({ "plugin:event|emit": () => null, "plugin:event|emit_to": () => null });
    const seen: unknown[] = [];
    const stop = await listen<number>("vt:session-state", (e) => seen.push(e.payload));
    await once("vt:popout-hello", (e) => seen.push(`once ${e.payload}`));
    host.emit("vt:session-state", 1);
    host.emit("vt:popout-hello", "a");
    host.emit("vt:popout-hello", "b");
    stop();
    stop();
    host.emit("vt:session-state", 2);
    expect(seen).toEqual([1, "once a"]);
    expect(host.listenerCount()).toBe(0);
    await emit("vt:popout-goodbye", { id: "s1" });
    await emitTo("panel-s1-notes", "vt:notes-insert");
    expect(host.calls).toEqual([
      { cmd: "plugin:event|emit", args: { event: "vt:popout-goodbye", payload: { id: "s1" } } },
      { cmd: "plugin:event|emit_to", args: { target: "panel-s1-notes", event: "vt:notes-insert", payload: null } },
    ]);
  });

  it("names the window and web view each command acts on", async () => {
    const host = installHost(
      {
        "plugin:window|is_maximized": () => true,
        "plugin:window|destroy": () => null,
        "plugin:webview|set_webview_zoom": () => null,
        "plugin:webview|create_webview_window": () => null,
        "plugin:window|get_all_windows": () => ["main", "panel-s1-notes"],
      },
      "panel-s1-notes",
    );
    expect(await getCurrentWindow().isMaximized()).toBe(true);
    await getCurrentWindow().destroy();
    await getCurrentWebview().setZoom(1.25);
    const popout = await WebviewWindow.create("panel-s2-transcript", { url: "/popout/s2/transcript", width: 480 });
    expect(popout.label).toBe("panel-s2-transcript");
    expect(await WebviewWindow.getByLabel("main")).not.toBeNull();
    expect(await WebviewWindow.getByLabel("panel-x")).toBeNull();
    expect(host.calls.slice(0, 4)).toEqual([
      { cmd: "plugin:window|is_maximized", args: { label: "panel-s1-notes" } },
      { cmd: "plugin:window|destroy", args: { label: "panel-s1-notes" } },
      { cmd: "plugin:webview|set_webview_zoom", args: { label: "panel-s1-notes", value: 1.25 } },
      { cmd: "plugin:webview|create_webview_window", args: { options: { url: "/popout/s2/transcript", width: 480, label: "panel-s2-transcript" } } },
    ]);
  });

  it("hands the close request's promise to the host, for the window's own page only", async () => {
    const host = installHost({}, "panel-s1-notes");
    const order: string[] = [];
    let finish = () => {};
    const stop = await getCurrentWindow().onCloseRequested(async () => {
      order.push("handler started");
      await new Promise<void>((resolve) => (finish = resolve));
      order.push("handler done");
    });
    const [pending] = host.emit("window://close-requested", null);
    expect(pending).toBeInstanceOf(Promise);
    const settled = (pending as Promise<void>).then(() => order.push("host may close"));
    finish();
    await settled;
    expect(order).toEqual(["handler started", "handler done", "host may close"]);
    stop();
    expect(host.listenerCount()).toBe(0);
    await expect(new WebviewWindow("main").onCloseRequested(() => {})).rejects.toThrow("Only the page of window main");
  });

  it("maps the plugins' answers", async () => {
    forgetLoadedStores();
    const host = installHost({
      "plugin:store|load": () => 7,
      "plugin:store|get": (args) => (args?.key === "user" ? ['{"id":"u1"}', true] : [null, false]),
      "plugin:dialog|message": (args) => (args?.buttons === "YesNo" ? "Yes" : "Ok"),
      "plugin:fs|write_file": () => null,
    });
    const store = await Store.load("auth.json");
    expect(await store.get("user")).toBe('{"id":"u1"}');
    expect(await store.get("missing")).toBeUndefined();
    expect(await ask("Discard the recording?")).toBe(true);
    await writeTextFile("/home/u/Downloads/notes.txt", "héllo");
    expect(host.calls.at(-1)).toEqual({
      cmd: "plugin:fs|write_file",
      args: { path: "/home/u/Downloads/notes.txt", data: btoa("h\u00c3\u00a9llo"), options: {} },
    });
  });
});

