// A streaming channel for a command argument: the host's messages arrive in order (binary ones
// as ArrayBuffer) until the page goes away. Passed as an argument it serialises as
// {"__vtChannel": id}.
import type { HostChannel } from "./host-global.ts";
import { NO_DESKTOP_HOST } from "./call.ts";
import { findDesktopHost } from "./host-global.ts";

export class Channel<T = unknown> {
  #handler: (message: T) => void = () => {};
  readonly #inner: HostChannel;

  constructor(onmessage?: (message: T) => void) {
    const host = findDesktopHost();
    if (!host) throw new Error(NO_DESKTOP_HOST);
    if (onmessage) this.#handler = onmessage;
    this.#inner = host.channel((message) => this.#handler(message as T));
  }

  get id(): number {
    return this.#inner.id;
  }

  set onmessage(handler: (message: T) => void) {
    this.#handler = handler;
  }

  toJSON(): { __vtChannel: number } {
    return this.#inner.toJSON();
  }
}
