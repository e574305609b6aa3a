// The desktop bridge over a stand-in for the host's global.
import { afterEach, describe, expect, it } from "vitest";
import type { HostEvent, VtDesktopHost } from "./host-global.ts";
import {
  ask,
  Channel,
  emit,
  emitTo,
  getCurrentWebview,
  getCurrentWindow,
  invoke,
  listen,
  NO_DESKTOP_HOST,
  once,
  Store,
  WebviewWindow,
  writeTextFile,
} from "./index.ts";

type Call = { cmd: string; args: Record<string, unknown> | undefined };

function installHost(answers: Record<string, (args: Record<string, unknown> | undefined) => unknown> = {}) {
  const calls: Call[] = [];
  const listeners = new Map<number, { event: string; handler: (e: HostEvent) => unknown }>();
  const channels = new Map<number, (m: unknown) => void>();
  let next = 1;
  const host: VtDesktopHost = Object.freeze({
    version: 1 as const,
    windowLabel: "panel-s1-notes",
    platform: "linux" as const,
    async invoke(cmd: string, args?: Record<string, unknown>) {
      calls.push({ cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
      const answer = answers[cmd];
      if (!answer) throw `Command ${cmd} not found`;
      return answer(args);
    },
    listen(event: string, handler: (e: HostEvent) => unknown) {
      listeners.set(next, { event, handler });
      return next++;
    },
    unlisten(id: number) {
      listeners.delete(id);
    },
    channel(onmessage: (m: unknown) => void) {
      const id = next++;
      channels.set(id, onmessage);
      return Object.freeze({ id, toJSON: () => ({ __vtChannel: id }) });
    },
  });
  Object.defineProperty(window, "__VT_DESKTOP__", { value: host, configurable: true });
  return {
    calls,
    fire: (event: string, payload: unknown) => [...listeners.values()].filter((l) => l.event === event).map((l) => l.handler({ event, payload })),
    send: (id: number, message: unknown) => channels.get(id)?.(message),
    listenerCount: () => listeners.size,
  };
}

afterEach(() => {
  Reflect.deleteProperty(window, "__VT_DESKTOP__");
});

describe("desktop bridge", () => {
  it("rejects every call outside the desktop host", async () => {
    await expect(invoke("system_audio_permission_granted")).rejects.toBe(NO_DESKTOP_HOST);
    await expect(listen("x", () => {})).rejects.toBe(NO_DESKTOP_HOST);
    expect(() => getCurrentWindow()).toThrow(NO_DESKTOP_HOST);
    expect(() => new Channel()).toThrow(NO_DESKTOP_HOST);
  });

  it("passes answers and the host's errors through", async () => {
    const bytes = new ArrayBuffer(4);
    installHost({ read_recording_chunk: () => bytes, start_screen_recording: () => Promise.reject({ kind: "permission", message: "denied" }) });
    await expect(invoke("read_recording_chunk", { id: "r1", offset: 0 })).resolves.toBe(bytes);
    await expect(invoke("start_screen_recording")).rejects.toEqual({ kind: "permission", message: "denied" });
    await expect(invoke("nope")).rejects.toBe("Command nope not found");
  });

  it("serialises channels as their id and delivers their messages", async () => {
    const host = installHost({ start_screen_recording: () => null });
    const got: unknown[] = [];
    const channel = new Channel<unknown>();
    channel.onmessage = (m) => got.push(m);
    await invoke("start_screen_recording", { preview: channel });
    expect(host.calls[0].args).toEqual({ preview: { __vtChannel: channel.id } });
    host.send(channel.id, 1);
    host.send(channel.id, { frame: 2 });
    expect(got).toEqual([1, { frame: 2 }]);
  });

  it("listens locally, once or until stopped, and emits through the event commands", async () => {
    const host = installHost({ "plugin:event|emit": () => null, "plugin:event|emit_to": () => null });
    const seen: unknown[] = [];
    const stop = await listen<number>("vt:session-state", (e) => seen.push(e.payload));
    await once("vt:popout-hello", (e) => seen.push(`once ${e.payload}`));
    host.fire("vt:session-state", 1);
    host.fire("vt:popout-hello", "a");
    host.fire("vt:popout-hello", "b");
    stop();
    stop();
    host.fire("vt:session-state", 2);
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
    const host = installHost({
      "plugin:window|is_maximized": () => true,
      "plugin:window|destroy": () => null,
      "plugin:webview|set_webview_zoom": () => null,
      "plugin:webview|create_webview_window": () => null,
      "plugin:window|get_all_windows": () => ["main", "panel-s1-notes"],
    });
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
    const host = installHost();
    const order: string[] = [];
    let finish = () => {};
    const stop = await getCurrentWindow().onCloseRequested(async () => {
      order.push("handler started");
      await new Promise<void>((resolve) => (finish = resolve));
      order.push("handler done");
    });
    const [pending] = host.fire("window://close-requested", null);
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
