// The shared documents of this window, one per server and document name. An editor that goes
// away while its document still has changes the server has not confirmed (typed offline, say)
// leaves the document and its provider here, connected, until the server has them; the next
// editor of that document in this window takes them up again. Leaving the page meanwhile asks
// first. Kept documents are bounded in time and number, so a window that stays offline does not
// hold every document it ever opened.
import { HocuspocusProvider } from "@hocuspocus/provider";
import * as Y from "yjs";
import { createLogger } from "../../app/core/logger.ts";

const log = createLogger("NoteEditor");

export type ConnectionStatus = "connected" | "connecting" | "disconnected";

export interface CollabState {
  readonly status: ConnectionStatus;
  /** The provider has completed its first synchronisation with the server. */
  readonly synced: boolean;
}

export interface CollabTarget {
  serverUrl: string;
  roomName: string;
  token: string;
}

export interface CollabHandle {
  readonly doc: Y.Doc;
  readonly provider: HocuspocusProvider;
  state(): CollabState;
  subscribe(listener: () => void): () => void;
  /** Gives the document back; the registry keeps it until its changes are on the server. */
  release(): void;
}

interface Entry {
  key: string;
  doc: Y.Doc;
  provider: HocuspocusProvider;
  state: CollabState;
  authFailed: boolean;
  holders: number;
  /** When the last holder left with unsynced changes; null while held or fully synced. */
  keptSince: number | null;
  listeners: Set<() => void>;
}

export interface CollabRegistryOptions {
  /** How long a released document with unsynced changes is kept, in ms. */
  keepMs: number;
  /** How many released documents with unsynced changes are kept at most. */
  keepLimit: number;
  now: () => number;
  setTimer: (callback: () => void, ms: number) => unknown;
  clearTimer: (timer: unknown) => void;
}

export const DEFAULT_REGISTRY_OPTIONS: CollabRegistryOptions = {
  keepMs: 30 * 60_000,
  keepLimit: 8,
  now: () => Date.now(),
  setTimer: (callback, ms) => setTimeout(callback, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

export class CollabRegistry {
  private readonly entries = new Map<string, Entry>();
  private readonly options: CollabRegistryOptions;
  private sweepTimer: unknown = null;
  private unloadGuard: ((event: BeforeUnloadEvent) => void) | null = null;

  constructor(
    options: Partial<CollabRegistryOptions> = {},
    private readonly makeProvider: (target: CollabTarget, doc: Y.Doc) => HocuspocusProvider = defaultProvider,
  ) {
    this.options = { ...DEFAULT_REGISTRY_OPTIONS, ...options };
  }

  acquire(target: CollabTarget): CollabHandle {
    const key = `${target.serverUrl}\n${target.roomName}`;
    let entry = this.entries.get(key);
    if (!entry) entry = this.open(key, target);
    entry.holders += 1;
    entry.keptSince = null;
    const held = entry;
    let released = false;
    return {
      doc: held.doc,
      provider: held.provider,
      state: () => held.state,
      subscribe: (listener) => {
        held.listeners.add(listener);
        return () => held.listeners.delete(listener);
      },
      release: () => {
        if (released) return;
        released = true;
        this.release(held);
      },
    };
  }

  /** Whether any document of this window has changes the server has not confirmed. */
  hasUnsyncedChanges(): boolean {
    return [...this.entries.values()].some((entry) => entry.provider.hasUnsyncedChanges);
  }

  /** The documents currently held or kept (tests and diagnostics). */
  size(): number {
    return this.entries.size;
  }

  private open(key: string, target: CollabTarget): Entry {
    const doc = new Y.Doc();
    const entry: Entry = {
      key,
      doc,
      provider: null as unknown as HocuspocusProvider,
      state: { status: "disconnected", synced: false },
      authFailed: false,
      holders: 0,
      keptSince: null,
      listeners: new Set(),
    };
    const setState = (next: Partial<CollabState>) => {
      entry.state = { ...entry.state, ...next };
      for (const listener of [...entry.listeners]) listener();
    };
    const provider = this.makeProvider(target, doc);
    provider.on("status", ({ status }: { status: ConnectionStatus }) => {
      if (!entry.authFailed) setState({ status });
    });
    provider.on("synced", ({ state }: { state: boolean }) => {
      if (state && !entry.state.synced) setState({ synced: true });
    });
    provider.on("authenticationFailed", ({ reason }: { reason: string }) => {
      entry.authFailed = true;
      log.warn(`Auth failed for room "${target.roomName}": ${reason}`);
      setState({ status: "disconnected" });
    });
    provider.on("authenticated", () => {
      entry.authFailed = false;
    });
    provider.on("unsyncedChanges", () => {
      if (entry.holders === 0 && !provider.hasUnsyncedChanges) this.close(entry);
    });
    entry.provider = provider;
    this.entries.set(key, entry);
    this.guardUnload();
    return entry;
  }

  private release(entry: Entry): void {
    entry.holders -= 1;
    if (entry.holders > 0) return;
    // Others no longer see a caret of an editor that is gone.
    entry.provider.awareness?.setLocalState({});
    if (!entry.provider.hasUnsyncedChanges) {
      this.close(entry);
      return;
    }
    entry.keptSince = this.options.now();
    const kept = [...this.entries.values()].filter((other) => other.keptSince !== null);
    kept.sort((a, b) => a.keptSince! - b.keptSince!);
    while (kept.length > this.options.keepLimit) this.drop(kept.shift()!);
    this.scheduleSweep();
  }

  private drop(entry: Entry): void {
    log.warn(`Dropped unsent note changes of a closed editor after waiting for the server: ${entry.key.split("\n")[1]}`);
    this.close(entry);
  }

  /** One timer, due when the oldest kept document runs out of time. */
  private scheduleSweep(): void {
    if (this.sweepTimer !== null) this.options.clearTimer(this.sweepTimer);
    this.sweepTimer = null;
    const kept = [...this.entries.values()].filter((entry) => entry.keptSince !== null);
    if (kept.length === 0) return;
    const oldest = Math.min(...kept.map((entry) => entry.keptSince!));
    const due = Math.max(0, oldest + this.options.keepMs - this.options.now());
    this.sweepTimer = this.options.setTimer(() => {
      this.sweepTimer = null;
      const now = this.options.now();
      for (const entry of [...this.entries.values()]) {
        if (entry.keptSince !== null && now - entry.keptSince >= this.options.keepMs) this.drop(entry);
      }
      this.scheduleSweep();
    }, due);
  }

  private close(entry: Entry): void {
    if (this.entries.get(entry.key) !== entry) return;
    this.entries.delete(entry.key);
    entry.provider.destroy();
    entry.doc.destroy();
    if (this.entries.size === 0) this.releaseUnloadGuard();
  }

  private guardUnload(): void {
    if (this.unloadGuard || typeof window === "undefined") return;
    this.unloadGuard = (event) => {
      if (!this.hasUnsyncedChanges()) return;
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", this.unloadGuard);
  }

  private releaseUnloadGuard(): void {
    if (!this.unloadGuard) return;
    window.removeEventListener("beforeunload", this.unloadGuard);
    this.unloadGuard = null;
    if (this.sweepTimer !== null) {
      this.options.clearTimer(this.sweepTimer);
      this.sweepTimer = null;
    }
  }
}

function defaultProvider(target: CollabTarget, doc: Y.Doc): HocuspocusProvider {
  return new HocuspocusProvider({ url: target.serverUrl, name: target.roomName, document: doc, token: target.token });
}

/** The registry of this window. */
export const collabRegistry = new CollabRegistry();
