import { Editor } from "@tiptap/core";
import Collaboration from "@tiptap/extension-collaboration";
import StarterKit from "@tiptap/starter-kit";
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Awareness } from "y-protocols/awareness";
import * as Y from "yjs";
import type { HocuspocusProvider } from "@hocuspocus/provider";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { SEED_CLAIMS_MAP, SEED_MAP, useSeedEmptyCollabDoc } from "./seed-empty-collab-doc.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));

const editors: Editor[] = [];
function sharedEditor(doc: Y.Doc): Editor {
  const editor = new Editor({
    element: document.createElement("div"),
    extensions: [StarterKit.configure({ undoRedo: false }), Collaboration.configure({ document: doc, field: "default" })],
  });
  editors.push(editor);
  return editor;
}

function mountSeed(doc: Y.Doc, editor: Editor, seed: () => Promise<string | null | undefined>) {
  return renderHook(() => useSeedEmptyCollabDoc({ editor, doc, synced: true, seed, settleMs: 1000 }));
}

const seededFlag = (doc: Y.Doc) => doc.getMap(SEED_MAP).get("seeded");

beforeEach(() => {
  capturedLogs.length = 0;
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  for (const editor of editors.splice(0)) editor.destroy();
});

describe("seeding an empty shared document", () => {
  it("writes the seed after the settle time and marks the document seeded", async () => {
    const doc = new Y.Doc();
    const editor = sharedEditor(doc);
    const seed = vi.fn(async () => "<p>From the old notes</p>");
    const { result } = mountSeed(doc, editor, seed);
    await act(async () => vi.advanceTimersByTimeAsync(999));
    expect(seed).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(seed).toHaveBeenCalledTimes(1);
    expect(editor.getText()).toBe("From the old notes");
    expect(seededFlag(doc)).toBe(true);
    expect(result.current).toBe(false);
  });

  it.each([
    ["already seeded", (doc: Y.Doc) => doc.getMap(SEED_MAP).set("seeded", true)],
    ["not empty", (_doc: Y.Doc, editor: Editor) => editor.commands.setContent("<p>Mine</p>")],
  ])("does nothing for a document %s", async (_case, prepare) => {
    const doc = new Y.Doc();
    const editor = sharedEditor(doc);
    prepare(doc, editor);
    const seed = vi.fn(async () => "<p>seed</p>");
    mountSeed(doc, editor, seed);
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    expect(seed).not.toHaveBeenCalled();
  });

  it("skips the write when another client wrote while the seed was fetched", async () => {
    const doc = new Y.Doc();
    const editor = sharedEditor(doc);
    const seed = vi.fn(async () => {
      editor.commands.setContent("<p>A collaborator was first</p>");
      return "<p>seed</p>";
    });
    mountSeed(doc, editor, seed);
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(editor.getText()).toBe("A collaborator was first");
    expect(seededFlag(doc)).toBeUndefined();
  });

  it("leaves the flag unset when the seed makes an empty document, so the next open tries again", async () => {
    const doc = new Y.Doc();
    const editor = sharedEditor(doc);
    const seed = vi.fn(async () => "<p></p>");
    const first = mountSeed(doc, editor, seed);
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(seededFlag(doc)).toBeUndefined();
    expect(messagesAt("warn")).toEqual([
      "seed content produced an empty document, so the seeded flag was not set; the panel stays empty and a later open will retry",
    ]);
    first.unmount();
    mountSeed(doc, editor, seed);
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(seed).toHaveBeenCalledTimes(2);
  });

  it("logs a failed fetch and retries on a later open; closing before the settle time fetches nothing", async () => {
    const doc = new Y.Doc();
    const editor = sharedEditor(doc);
    const seed = vi.fn().mockRejectedValueOnce(new Error("service down")).mockResolvedValue("<p>Second try</p>");
    const first = mountSeed(doc, editor, seed);
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(messagesAt("warn")).toEqual(["could not fetch seed content: service down"]);
    first.unmount();

    const early = mountSeed(doc, editor, seed);
    await act(async () => vi.advanceTimersByTimeAsync(500));
    early.unmount();
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(seed).toHaveBeenCalledTimes(1);

    mountSeed(doc, editor, seed);
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(editor.getText()).toBe("Second try");
    expect(seededFlag(doc)).toBe(true);
  });
});

/**
 * A collaboration server as the seeding relies on it: it applies the clients' changes one at a
 * time, in the order given, sends each to every client as it applies it, then acknowledges it to
 * its sender. Presence is not relayed: every client sees only itself, as when the others'
 * announcements are late.
 */
class OrderedServer {
  private readonly sent: { from: number; update: Uint8Array }[] = [];
  private readonly clients: { doc: Y.Doc; provider: FakeProvider; inbox: (() => void)[] }[] = [];

  connect(doc: Y.Doc): FakeProvider {
    const provider = new FakeProvider(doc);
    const client = { doc, provider, inbox: [] as (() => void)[] };
    this.clients.push(client);
    doc.on("update", (update: Uint8Array, origin: unknown) => {
      if (origin === this) return;
      provider.unsyncedChanges += 1;
      this.sent.push({ from: doc.clientID, update });
    });
    return provider;
  }

  /** Applies what was sent, in `order` of the senders' documents (each sender's changes in turn). */
  apply(order: Y.Doc[]) {
    for (const doc of order) {
      for (const change of this.sent.filter((sent) => sent.from === doc.clientID)) {
        for (const client of this.clients) {
          if (client.doc !== doc) client.inbox.push(() => Y.applyUpdate(client.doc, change.update, this));
        }
        const sender = this.clients.find((client) => client.doc === doc)!;
        sender.inbox.push(() => sender.provider.acknowledge());
      }
    }
    this.sent.length = 0;
  }

  /** Each client reads its messages in the order they were sent to it. */
  deliver() {
    for (const client of this.clients) for (const message of client.inbox.splice(0)) message();
  }
}

class FakeProvider {
  unsyncedChanges = 0;
  readonly awareness: Awareness;
  private readonly listeners = new Set<() => void>();
  constructor(doc: Y.Doc) {
    this.awareness = new Awareness(doc);
  }
  on(_event: string, listener: () => void) {
    this.listeners.add(listener);
  }
  off(_event: string, listener: () => void) {
    this.listeners.delete(listener);
  }
  acknowledge() {
    this.unsyncedChanges -= 1;
    for (const listener of [...this.listeners]) listener();
  }
}

describe("two windows that do not see each other's announcement in time", () => {
  it("seed once: the claim the server applies first wins, whichever client it is", async () => {
    for (const first of [0, 1]) {
      const server = new OrderedServer();
      const docs = [new Y.Doc(), new Y.Doc()];
      const seeds = docs.map(() => vi.fn(async () => "<p>Legacy notes</p>"));
      const editors = docs.map((doc) => sharedEditor(doc));
      docs.forEach((doc, index) => {
        const provider = server.connect(doc) as unknown as HocuspocusProvider;
        renderHook(() => useSeedEmptyCollabDoc({ editor: editors[index]!, doc, provider, synced: true, seed: seeds[index]!, settleMs: 1000 }));
      });
      // Both are elected (each sees only itself) and claim at once.
      await act(async () => vi.advanceTimersByTimeAsync(1000));
      server.apply([docs[first]!, docs[1 - first]!]);
      await act(async () => {
        server.deliver();
        await vi.advanceTimersByTimeAsync(0);
      });
      // The seed, and the other's claim given back.
      server.apply([docs[first]!, docs[1 - first]!]);
      await act(async () => {
        server.deliver();
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(seeds.map((seed) => seed.mock.calls.length)).toEqual(first === 0 ? [1, 0] : [0, 1]);
      expect(editors.map((editor) => editor.getText())).toEqual(["Legacy notes", "Legacy notes"]);
      expect(docs.map((doc) => [seededFlag(doc), doc.getMap(SEED_CLAIMS_MAP).size])).toEqual([
        [true, 0],
        [true, 0],
      ]);
    }
  });

  it("a claim left by a window that is gone does not block the seed", async () => {
    const doc = new Y.Doc();
    doc.getMap(SEED_CLAIMS_MAP).set("12345", true);
    const server = new OrderedServer();
    const provider = server.connect(doc) as unknown as HocuspocusProvider;
    const editor = sharedEditor(doc);
    const seed = vi.fn(async () => "<p>Legacy notes</p>");
    renderHook(() => useSeedEmptyCollabDoc({ editor, doc, provider, synced: true, seed, settleMs: 1000 }));
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    server.apply([doc]);
    await act(async () => {
      server.deliver();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(editor.getText()).toBe("Legacy notes");
  });
});
