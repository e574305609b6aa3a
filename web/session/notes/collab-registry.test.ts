import type { HocuspocusProvider } from "@hocuspocus/provider";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { CollabRegistry, type CollabTarget } from "./collab-registry.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));

class FakeProvider {
  unsyncedChanges = 0;
  destroyed = false;
  awareness = { setLocalState: vi.fn() };
  private readonly handlers = new Map<string, ((payload: unknown) => void)[]>();
  constructor(readonly target: CollabTarget) {}
  get hasUnsyncedChanges() {
    return this.unsyncedChanges > 0;
  }
  on(event: string, handler: (payload: unknown) => void) {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
  }
  emit(event: string, payload: unknown = {}) {
    for (const handler of this.handlers.get(event) ?? []) handler(payload);
  }
  setUnsynced(count: number) {
    this.unsyncedChanges = count;
    this.emit("unsyncedChanges", { number: count });
  }
  destroy() {
    this.destroyed = true;
  }
}

function setUp(options: { keepMs?: number; keepLimit?: number } = {}) {
  const providers: FakeProvider[] = [];
  let now = 0;
  let timer: { callback: () => void; at: number } | null = null;
  const registry = new CollabRegistry(
    {
      keepMs: options.keepMs ?? 60_000,
      keepLimit: options.keepLimit ?? 2,
      now: () => now,
      setTimer: (callback, ms) => (timer = { callback, at: now + ms }),
      clearTimer: () => (timer = null),
    },
    (target) => {
      const provider = new FakeProvider(target);
      providers.push(provider);
      return provider as unknown as HocuspocusProvider;
    },
  );
  const advance = (ms: number) => {
    now += ms;
    while (timer && timer.at <= now) {
      const due = timer;
      timer = null;
      due.callback();
    }
  };
  return { registry, providers, advance };
}

const target = (roomName: string): CollabTarget => ({ serverUrl: "ws://127.0.0.1:1/collaboration", roomName, token: "t" });

beforeEach(() => {
  capturedLogs.length = 0;
});

describe("the window's shared documents", () => {
  it("shares one document per room and closes it with its last holder when nothing is unsent", () => {
    const { registry, providers } = setUp();
    const first = registry.acquire(target("a"));
    const second = registry.acquire(target("a"));
    expect(second.doc).toBe(first.doc);
    expect(registry.acquire(target("b")).doc).not.toBe(first.doc);
    first.release();
    first.release();
    expect(providers[0]!.destroyed).toBe(false);
    second.release();
    expect(providers[0]!.destroyed).toBe(true);
    expect(first.doc.isDestroyed).toBe(true);
  });

  it("keeps a released document with unsent changes until the server has them, and hands it to the next editor", () => {
    const { registry, providers } = setUp();
    const editor = registry.acquire(target("a"));
    editor.doc.getText("t").insert(0, "offline");
    providers[0]!.setUnsynced(3);
    editor.release();
    expect(providers[0]!.destroyed).toBe(false);
    expect(providers[0]!.awareness.setLocalState).toHaveBeenCalledWith({});

    const reopened = registry.acquire(target("a"));
    expect(reopened.doc.getText("t").toString()).toBe("offline");
    reopened.release();
    providers[0]!.setUnsynced(1);
    expect(providers[0]!.destroyed).toBe(false);
    providers[0]!.setUnsynced(0);
    expect(providers[0]!.destroyed).toBe(true);
    expect(registry.size()).toBe(0);
  });

  it("drops kept documents after the time limit and beyond the count limit, oldest first", () => {
    const { registry, providers, advance } = setUp({ keepMs: 60_000, keepLimit: 2 });
    for (const room of ["a", "b", "c"]) {
      const handle = registry.acquire(target(room));
      providers.at(-1)!.setUnsynced(1);
      handle.release();
      advance(1_000);
    }
    expect(providers.map((provider) => provider.destroyed)).toEqual([true, false, false]);
    advance(58_000);
    expect(providers.map((provider) => provider.destroyed)).toEqual([true, true, false]);
    advance(1_000);
    expect(providers.every((provider) => provider.destroyed)).toBe(true);
    expect(messagesAt("warn")).toHaveLength(3);
  });

  it("reports an authentication failure once as a warning and stays offline", () => {
    const { registry, providers } = setUp();
    const handle = registry.acquire(target("room-7"));
    const seen: string[] = [];
    handle.subscribe(() => seen.push(handle.state().status));
    providers[0]!.emit("status", { status: "connecting" });
    providers[0]!.emit("status", { status: "connected" });
    providers[0]!.emit("authenticationFailed", { reason: "permission-denied" });
    providers[0]!.emit("status", { status: "connected" });
    expect(handle.state()).toEqual({ status: "disconnected", synced: false });
    expect(seen).toEqual(["connecting", "connected", "disconnected"]);
    expect(messagesAt("warn")).toEqual(['Auth failed for room "room-7": permission-denied']);
    providers[0]!.emit("synced", { state: true });
    expect(handle.state().synced).toBe(true);
  });

  it("asks before the page is left while changes are unsent", () => {
    const { registry, providers } = setUp();
    const handle = registry.acquire(target("a"));
    const leave = () => {
      const event = new Event("beforeunload", { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(leave()).toBe(false);
    providers[0]!.setUnsynced(2);
    expect(leave()).toBe(true);
    providers[0]!.setUnsynced(0);
    handle.release();
    expect(leave()).toBe(false);
  });
});
