// The page half of the fake desktop host. Playwright injects this function (by its source text)
// at document start of every page the fake host is attached to, so it must stay self-contained:
// no imports, no references to anything outside its body.

export interface PageScriptConfig {
  windowLabel: string;
  platform: "linux" | "macos";
  /** Name of the Playwright binding that reaches the broker. */
  bindingName: string;
  /** Symbol.for() key of the page-side hooks the broker calls (event delivery, channels). */
  internalKey: string;
  /** HOST_GLOBAL of web/app/desktop/host-global.ts. */
  globalName: string;
  /** Large byte answers come as messages of the side channel's socket at this path (byte-channel.ts); absent: fetched. */
  byteSocket?: { path: string; missing: string };
}

export function installFakeDesktopHost(config: PageScriptConfig): void {
  type Listener = { event: string; handler: (event: { event: string; payload: unknown }) => unknown };
  type Answer = { ok: true; value: unknown } | { ok: false; error: unknown };
  const w = window as unknown as Record<string | symbol, unknown>;
  if (w[config.globalName] !== undefined) return;

  const listeners = new Map<number, Listener>();
  const channels = new Map<number, (message: unknown) => void>();
  let nextListenerId = 1;
  let nextChannelId = 1;

  // One socket per page, opened at the first large answer: each request names an address, and
  // the channel answers them in the order they were sent, so each message is the oldest's.
  type Waiting = { resolve: (bytes: ArrayBuffer) => void; reject: (error: Error) => void };
  let byteSocket: { socket: WebSocket; waiting: Waiting[] } | null = null;
  const bytesBySocket = (address: string, { path, missing }: NonNullable<PageScriptConfig["byteSocket"]>): Promise<ArrayBuffer> => {
    const url = new URL(address);
    if (!byteSocket) {
      const entry = { socket: new WebSocket(`ws://${url.host}${path}`), waiting: [] as Waiting[] };
      entry.socket.binaryType = "arraybuffer";
      entry.socket.onmessage = (event) => {
        const call = entry.waiting.shift();
        if (event.data === missing) call?.reject(new Error("fake host: the side channel has no such bytes"));
        else call?.resolve(event.data as ArrayBuffer);
      };
      entry.socket.onclose = () => {
        if (byteSocket === entry) byteSocket = null;
        for (const call of entry.waiting.splice(0)) call.reject(new Error("fake host: the side channel's socket closed"));
      };
      byteSocket = entry;
    }
    const { socket, waiting } = byteSocket;
    return new Promise((resolve, reject) => {
      waiting.push({ resolve, reject });
      if (socket.readyState === WebSocket.OPEN) socket.send(url.pathname);
      else socket.addEventListener("open", () => socket.send(url.pathname), { once: true });
    });
  };

  const decode = (value: unknown): unknown => {
    if (value !== null && typeof value === "object" && "__vtBytes" in value) {
      const text = atob(String((value as { __vtBytes: string }).__vtBytes));
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
      return bytes.buffer;
    }
    return value;
  };

  const internal = {
    /** Settles once every listener's answer has (a close request waits for its handlers). */
    deliver(event: string, payload: unknown): Promise<unknown> {
      const answers: unknown[] = [];
      for (const listener of [...listeners.values()]) {
        if (listener.event !== event) continue;
        try {
          answers.push(listener.handler({ event, payload }));
        } catch (error) {
          console.error("fake host: an event listener threw", error);
        }
      }
      return Promise.allSettled(answers);
    },
    channelSend(id: number, message: unknown): boolean {
      const onmessage = channels.get(id);
      if (!onmessage) return false;
      onmessage(decode(message));
      return true;
    },
    listenedEvents(): string[] {
      return [...listeners.values()].map((listener) => listener.event);
    },
  };
  Object.defineProperty(window, Symbol.for(config.internalKey), { value: internal });

  const host = {
    version: 1 as const,
    windowLabel: config.windowLabel,
    platform: config.platform,
    invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
      let plainArgs: unknown;
      try {
        // JSON round trip, as the real IPC does: channels become {__vtChannel: id} via toJSON.
        plainArgs = args === undefined ? {} : JSON.parse(JSON.stringify(args));
      } catch (error) {
        return Promise.reject(`Arguments of ${cmd} are not JSON: ${String(error)}`);
      }
      const call = w[config.bindingName];
      if (typeof call !== "function") return Promise.reject("fake host: the broker binding is missing");
      return (call as (request: unknown) => Promise<Answer>)({ windowLabel: config.windowLabel, cmd, args: plainArgs }).then((answer) => {
        if (!answer.ok) return Promise.reject(answer.error);
        const value = answer.value;
        // Large bytes come over the host's loopback side channel.
        if (value !== null && typeof value === "object" && "__vtBytesUrl" in value) {
          const address = String((value as { __vtBytesUrl: string }).__vtBytesUrl);
          if (config.byteSocket) return bytesBySocket(address, config.byteSocket);
          return fetch(address, { cache: "no-store" }).then((response) => {
            if (!response.ok) throw new Error(`fake host: the side channel answered ${response.status}`);
            return response.arrayBuffer();
          });
        }
        return decode(value);
      });
    },
    listen(event: string, handler: Listener["handler"]): number {
      const id = nextListenerId;
      nextListenerId += 1;
      listeners.set(id, { event, handler });
      return id;
    },
    unlisten(id: number): void {
      listeners.delete(id);
    },
    channel(onmessage: (message: unknown) => void) {
      const id = nextChannelId;
      nextChannelId += 1;
      channels.set(id, onmessage);
      return Object.freeze({ id, toJSON: () => ({ __vtChannel: id }) });
    },
  };
  Object.defineProperty(window, config.globalName, {
    value: Object.freeze(host),
    writable: false,
    configurable: false,
    enumerable: false,
  });
}
