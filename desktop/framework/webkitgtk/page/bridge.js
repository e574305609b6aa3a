// Injected at document start into the top frame of the application's own pages. Defines the
// frozen window.__VT_DESKTOP__ through which the interface calls the host. The host replaces
// the configuration placeholder below with this web view's label, secret and addresses.
(function () {
  "use strict";
  const config = /*VT_CONFIG*/ {};
  if (window.top !== window || location.origin !== config.origin || window.__VT_DESKTOP__) return;

  // Taken before any page script runs, so later changes to the page's globals cannot see or
  // redirect host calls.
  const post = window.fetch.bind(window);
  // The web-content extension's taker of raw answers held in shared memory, if it is loaded;
  // kept here and removed from the page's globals.
  const takeBytes = typeof window.__vtBytes === "function" ? window.__vtBytes : null;
  if (takeBytes) delete window.__vtBytes;
  const freeze = Object.freeze;
  const json = JSON;
  const settleAll = Promise.allSettled.bind(Promise);
  const resolved = Promise.resolve.bind(Promise);
  const CLOSE_REQUESTED = "window://close-requested";
  const listeners = new Map();
  const channels = new Map();
  let nextListener = 1;
  let nextChannel = 1;

  function decodeBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes.buffer;
  }

  async function answerOf(response) {
    const kind = response.headers.get("Vt-Answer");
    if (kind === "bytes") return { ok: true, value: await response.arrayBuffer() };
    if (kind === "bytes-ref" && takeBytes) return { ok: true, value: await takeBytes(await response.text()) };
    const text = await response.text();
    if (kind === "json") return { ok: true, value: text === "" ? null : json.parse(text) };
    if (kind === "structured-error") return { ok: false, value: json.parse(text) };
    return { ok: false, value: text || "IPC failed with status " + response.status };
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      let body;
      try {
        body = json.stringify(args === undefined || args === null ? {} : args);
      } catch (e) {
        reject("Cannot serialise the arguments of " + cmd + ": " + e);
        return;
      }
      post(config.ipc + encodeURIComponent(String(cmd)), {
        method: "POST",
        body: body,
        cache: "no-store",
        headers: takeBytes
          ? { "Content-Type": "application/json", "Vt-Token": config.token, "Vt-Accept": "bytes-ref" }
          : { "Content-Type": "application/json", "Vt-Token": config.token },
      })
        .then(answerOf)
        .then(
          function (a) {
            (a.ok ? resolve : reject)(a.value);
          },
          function (e) {
            reject("IPC failed: " + e);
          },
        );
    });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") throw new TypeError("listen needs a handler function");
    const id = nextListener++;
    listeners.set(id, { event: String(event), handler: handler });
    return id;
  }

  function unlisten(id) {
    listeners.delete(id);
  }

  function channel(onmessage) {
    if (typeof onmessage !== "function") throw new TypeError("channel needs an onmessage function");
    const id = nextChannel++;
    channels.set(id, onmessage);
    return freeze({
      id: id,
      toJSON: function () {
        return { __vtChannel: id };
      },
    });
  }

  function report(where, e) {
    console.error("[desktop host] " + where + " failed:", e);
  }

  // A close request runs every close listener and answers, once all have settled, whether
  // there were any; the host closes the window then.
  function closeRequested() {
    const pending = [];
    for (const l of Array.from(listeners.values())) {
      if (l.event !== CLOSE_REQUESTED) continue;
      try {
        pending.push(resolved(l.handler({ event: CLOSE_REQUESTED, payload: null })));
      } catch (e) {
        report("listener of " + CLOSE_REQUESTED, e);
      }
    }
    return settleAll(pending).then(function (results) {
      for (const r of results) if (r.status === "rejected") report("listener of " + CLOSE_REQUESTED, r.reason);
      return pending.length > 0;
    });
  }

  // Called by the host with one message: {kind: "event", event, payload},
  // {kind: "channel", id, message} / {kind: "channel", id, bytes: base64}, or
  // {kind: "close-requested"} (answers a promise).
  function dispatch(m) {
    if (m.kind === "close-requested") return closeRequested();
    if (m.kind === "event") {
      for (const l of Array.from(listeners.values())) {
        if (l.event !== m.event) continue;
        try {
          l.handler({ event: m.event, payload: m.payload });
        } catch (e) {
          report("listener of " + m.event, e);
        }
      }
    } else if (m.kind === "channel") {
      const fn = channels.get(m.id);
      if (!fn) return;
      try {
        fn(m.bytes !== undefined ? decodeBase64(m.bytes) : m.message);
      } catch (e) {
        report("channel " + m.id, e);
      }
    }
  }

  const host = freeze({
    version: 1,
    windowLabel: config.label,
    platform: config.platform,
    invoke: invoke,
    listen: listen,
    unlisten: unlisten,
    channel: channel,
  });
  Object.defineProperty(window, "__VT_DESKTOP__", { value: host, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, config.dispatch, { value: dispatch, writable: false, configurable: false, enumerable: false });
})();
