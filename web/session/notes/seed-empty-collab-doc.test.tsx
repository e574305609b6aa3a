import { Editor } from "@tiptap/core";
import Collaboration from "@tiptap/extension-collaboration";
import StarterKit from "@tiptap/starter-kit";
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { SEED_MAP, useSeedEmptyCollabDoc } from "./seed-empty-collab-doc.ts";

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
