// Test support: a stand-in for the desktop host's global with a command log, handlers (by the
// interface's command names) that may throw or reject, events the test emits and channels.
import type { HostCommandName } from "../host-commands.ts";
import { HOST_GLOBAL, type HostEvent, type VtDesktopHost } from "../host-global.ts";

export type StubHandler = (args: Record<string, unknown> | undefined) => unknown;

export interface StubHost {
  calls: { cmd: string; args: Record<string, unknown> | undefined }[];
  /** Delivers an event to this page's listeners; answers what they returned. */
  emit(event: string, payload: unknown): unknown[];
  /** Delivers a message on a channel the page created. */
  send(channelId: number, message: unknown): void;
  listenerCount(event?: string): number;
  remove(): void;
}

export function installStubHost(handlers: Partial<Record<HostCommandName, StubHandler>> = {}, windowLabel = "main"): StubHost {
  const calls: StubHost["calls"] = [];
  const listeners = new Map<number, { event: string; handler: (event: HostEvent) => unknown }>();
  const channels = new Map<number, (message: unknown) => void>();
  let nextId = 1;
  const host: VtDesktopHost = Object.freeze({
    version: 1 as const,
    windowLabel,
    platform: "linux" as const,
    async invoke(cmd: string, args?: Record<string, unknown>) {
      calls.push({ cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
      const handler = handlers[cmd as HostCommandName];
      if (!handler) throw `Command ${cmd} not found`;
      return handler(args);
    },
    listen(event: string, handler: (event: HostEvent) => unknown) {
      listeners.set(nextId, { event, handler });
      return nextId++;
    },
    unlisten(id: number) {
      listeners.delete(id);
    },
    channel(onmessage: (message: unknown) => void) {
      const id = nextId++;
      channels.set(id, onmessage);
      return Object.freeze({ id, toJSON: () => ({ __vtChannel: id }) });
    },
  });
  Object.defineProperty(window, HOST_GLOBAL, { value: host, configurable: true });
  const of = (event?: string) => [...listeners.values()].filter((entry) => event === undefined || entry.event === event);
  return {
    calls,
    emit: (event, payload) => of(event).map((entry) => entry.handler({ event, payload })),
    send: (id, message) => channels.get(id)?.(message),
    listenerCount: (event) => of(event).length,
    remove: removeStubHost,
  };
}

/** Takes the stand-in away again (afterEach). */
export function removeStubHost(): void {
  Reflect.deleteProperty(window, HOST_GLOBAL);
}
