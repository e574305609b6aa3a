// The fake desktop host: the injected global, the broker's commands, events across windows,
// channels, the command log and failure injection.
import { FakeHostError } from "../../testing/fake-host/index.ts";
import { expect, test } from "./support/fixtures.ts";

test.use({ desktopHost: true });

test("injects a frozen, read-only window.__VT_DESKTOP__", async ({ page, openApp }) => {
  await openApp("/");
  const shape = await page.evaluate(() => {
    const host = window.__VT_DESKTOP__!;
    const descriptor = Object.getOwnPropertyDescriptor(window, "__VT_DESKTOP__");
    return {
      version: host.version,
      windowLabel: host.windowLabel,
      platform: host.platform,
      frozen: Object.isFrozen(host),
      writable: descriptor?.writable,
      configurable: descriptor?.configurable,
      methods: ["invoke", "listen", "unlisten", "channel"].map((name) => typeof (host as unknown as Record<string, unknown>)[name]),
    };
  });
  expect(shape).toEqual({ version: 1, windowLabel: "main", platform: "linux", frozen: true, writable: false, configurable: false, methods: ["function", "function", "function", "function"] });
});

test("keeps the keychain pair and auth.json in memory, for main and panel windows only", async ({ page, openApp, host, app }) => {
  await openApp("/");
  await page.evaluate(async () => {
    const h = window.__VT_DESKTOP__!;
    await h.invoke("store_auth_tokens", { accessToken: "a1", refreshToken: "r1" });
    const rid = (await h.invoke("plugin:store|load", { path: "auth.json" })) as number;
    await h.invoke("plugin:store|set", { rid, key: "user", value: '{"id":"u1"}' });
  });
  expect(host!.keychain.pair).toEqual({ accessToken: "a1", refreshToken: "r1" });
  expect(host!.store("auth.json").get("user")).toBe('{"id":"u1"}');

  const panel = await host!.openWindow("panel-s1-notes", app.url("/popout/s1/notes"));
  expect(await panel.evaluate(() => window.__VT_DESKTOP__!.invoke("load_auth_tokens"))).toEqual({ accessToken: "a1", refreshToken: "r1" });
  expect(await panel.evaluate(() => window.__VT_DESKTOP__!.invoke("plugin:store|get", { path: "auth.json", key: "user" }))).toEqual(['{"id":"u1"}', true]);

  const other = await host!.openWindow("settings", app.url("/"));
  const refused = await other.evaluate(() => window.__VT_DESKTOP__!.invoke("clear_auth_tokens").catch((error: unknown) => error));
  expect(refused).toContain("'settings'");
  expect(host!.keychain.pair).not.toBeNull();
  // The app's own start-up calls the host too; only this test's calls are compared.
  expect(host!.commands.map((entry) => [entry.windowLabel, entry.cmd, entry.outcome])).toEqual(
    expect.arrayContaining([
      ["main", "store_auth_tokens", "ok"],
      ["main", "plugin:store|load", "ok"],
      ["main", "plugin:store|set", "ok"],
      ["panel-s1-notes", "load_auth_tokens", "ok"],
      ["panel-s1-notes", "plugin:store|get", "ok"],
      ["settings", "clear_auth_tokens", "error"],
    ]),
  );
});

test("answers registered handlers, unknown commands and injected failures", async ({ page, openApp, host }) => {
  host!.handle("list_recording_files", (args) => [{ recordingId: "r1", fileSizeBytes: 10, modifiedMs: 0, asked: args }]);
  host!.handle("read_recording_chunk", () => new Uint8Array([1, 2, 3, 250]));
  host!.handle("start_screen_recording", () => {
    throw new FakeHostError({ kind: "permission", message: "Screen recording is not allowed" });
  });
  await openApp("/");
  // The main window's start-up salvage lists the files once; the calls below come after it.
  await expect.poll(() => host!.callsOf("list_recording_files").length).toBe(1);
  host!.failNext("list_recording_files", "Could not read the recordings directory: gone");
  const results = await page.evaluate(async () => {
    const h = window.__VT_DESKTOP__!;
    const settle = (promise: Promise<unknown>) => promise.then((value) => ({ value }), (error: unknown) => ({ error }));
    const chunk = await h.invoke("read_recording_chunk", { recordingId: "r1", offset: 0, length: 4 });
    return {
      failed: await settle(h.invoke("list_recording_files")),
      listed: await settle(h.invoke("list_recording_files", { x: 1 })),
      chunk: chunk instanceof ArrayBuffer ? [...new Uint8Array(chunk)] : chunk,
      structured: await settle(h.invoke("start_screen_recording", { options: {} })),
      unknown: await settle(h.invoke("no_such_command")),
    };
  });
  expect(results).toEqual({
    failed: { error: "Could not read the recordings directory: gone" },
    listed: { value: [{ recordingId: "r1", fileSizeBytes: 10, modifiedMs: 0, asked: { x: 1 } }] },
    chunk: [1, 2, 3, 250],
    structured: { error: { kind: "permission", message: "Screen recording is not allowed" } },
    unknown: { error: "Command no_such_command not found" },
  });
  expect(host!.callsOf("list_recording_files").map((entry) => entry.outcome)).toEqual(["ok", "error", "ok"]);
});

test("relays events between windows and to one window by label", async ({ page, openApp, host, app }) => {
  await openApp("/");
  const panel = await host!.openWindow("panel-s1-transcript", app.url("/popout/s1/transcript"));
  const listen = (target: typeof page) =>
    target.evaluate(() => {
      const seen: unknown[] = [];
      (window as unknown as { seen: unknown[] }).seen = seen;
      window.__VT_DESKTOP__!.listen("vt:session-state", (event) => seen.push(event));
      const id = window.__VT_DESKTOP__!.listen("vt:other", (event) => seen.push(event));
      window.__VT_DESKTOP__!.unlisten(id);
    });
  await listen(page);
  await listen(panel);
  await page.evaluate(async () => {
    const h = window.__VT_DESKTOP__!;
    await h.invoke("plugin:event|emit", { event: "vt:session-state", payload: { n: 1 } });
    await h.invoke("plugin:event|emit_to", { target: "panel-s1-transcript", event: "vt:session-state", payload: { n: 2 } });
    await h.invoke("plugin:event|emit", { event: "vt:other", payload: { n: 3 } });
  });
  await host!.emitTo("main", "vt:session-state", { n: 4 });
  const seen = (target: typeof page) => target.evaluate(() => (window as unknown as { seen: unknown[] }).seen);
  expect(await seen(page)).toEqual([
    { event: "vt:session-state", payload: { n: 1 } },
    { event: "vt:session-state", payload: { n: 4 } },
  ]);
  expect(await seen(panel)).toEqual([
    { event: "vt:session-state", payload: { n: 1 } },
    { event: "vt:session-state", payload: { n: 2 } },
  ]);
});

test("sends channel messages in order, bytes as ArrayBuffers", async ({ page, openApp, host }) => {
  host!.handle("start_screen_recording", async (args, call) => {
    const preview = call.channel(args.onPreview);
    for (let frame = 1; frame <= 5; frame += 1) void preview.send({ frame });
    await preview.send(new Uint8Array([255, 216]));
    return null;
  });
  await openApp("/");
  const received = await page.evaluate(async () => {
    const messages: unknown[] = [];
    const h = window.__VT_DESKTOP__!;
    const onPreview = h.channel((message) => messages.push(message instanceof ArrayBuffer ? [...new Uint8Array(message)] : message));
    await h.invoke("start_screen_recording", { options: { recordingId: "screen-recording-1" }, onPreview });
    return messages;
  });
  expect(received).toEqual([{ frame: 1 }, { frame: 2 }, { frame: 3 }, { frame: 4 }, { frame: 5 }, [255, 216]]);
  expect(host!.callsOf("start_screen_recording")[0]?.args).toEqual({ options: { recordingId: "screen-recording-1" }, onPreview: { __vtChannel: 1 } });
});

test.describe("as a pop-out window on macOS", () => {
  test.use({ desktopHost: { windowLabel: "panel-s9-notes", platform: "macos" } });

  test("takes the label and platform it is given", async ({ page, openApp }) => {
    await openApp("/");
    expect(await page.evaluate(() => [window.__VT_DESKTOP__!.windowLabel, window.__VT_DESKTOP__!.platform])).toEqual(["panel-s9-notes", "macos"]);
  });
});

// Chunk reads of the side channel's size and more go around the binding; reads asked together
// must each get their own bytes, whichever way they arrive.
for (const byteSocket of [false, true]) {
  test.describe(`with large byte answers ${byteSocket ? "as socket messages" : "fetched"}`, () => {
    test.use({ desktopHost: { byteSocket } });

    test("answers each of three large chunk reads asked together with its own bytes", async ({ page, openApp, host }) => {
      const SIZE = 1_048_576;
      host!.handle("read_recording_chunk", (args) => new Uint8Array(SIZE).fill(Number(args.offset) / SIZE + 1));
      await openApp("/");
      const chunks = await page.evaluate(async (size) => {
        const h = window.__VT_DESKTOP__!;
        const read = (part: number) => h.invoke("read_recording_chunk", { recordingId: "r1", offset: part * size, length: size });
        const answers = await Promise.all([0, 1, 2].map(read));
        return answers.map((chunk) => (chunk instanceof ArrayBuffer ? { size: chunk.byteLength, values: [...new Set(new Uint8Array(chunk))] } : chunk));
      }, SIZE);
      expect(chunks).toEqual([1, 2, 3].map((value) => ({ size: SIZE, values: [value] })));
    });
  });
}
