// Test support: a stand-in for the desktop host's global with a command log, handlers that may
// reject, and events the test emits.
import type { HostEvent, VtDesktopHost } from "../../desktop/host-global.ts";

export interface StubHost {
  calls: { cmd: string; args: Record<string, unknown> | undefined }[];
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  remove(): void;
}

export function installStubHost(
  handlers: Record<string, (args: Record<string, unknown> | undefined) => unknown> = {},
  windowLabel = "main",
): StubHost {
  const calls: StubHost["calls"] = [];
  const listeners = new Map<number, { event: string; handler: (event: HostEvent) => void }>();
  let nextId = 1;
  const host: Partial<VtDesktopHost> = {
    version: 1,
    windowLabel,
    platform: "linux",
    async invoke(cmd, args) {
      calls.push({ cmd, args });
      const handler = handlers[cmd];
      if (!handler) throw `Command ${cmd} not found`;
      return handler(args);
    },
    listen(event, handler) {
      listeners.set(nextId, { event, handler });
      return nextId++;
    },
    unlisten(id) {
      listeners.delete(id);
    },
  };
  Object.defineProperty(window, "__VT_DESKTOP__", { value: host, configurable: true });
  return {
    calls,
    emit: (event, payload) => [...listeners.values()].filter((entry) => entry.event === event).forEach((entry) => entry.handler({ event, payload })),
    listenerCount: (event) => [...listeners.values()].filter((entry) => entry.event === event).length,
    remove: () => void Reflect.deleteProperty(window, "__VT_DESKTOP__"),
  };
}
