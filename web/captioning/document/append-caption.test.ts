import { Editor } from "@tiptap/core";
import { NodeSelection, TextSelection } from "@tiptap/pm/state";
import StarterKit from "@tiptap/starter-kit";
import { afterEach, describe, expect, it } from "vitest";
import { appendCaption } from "./append-caption.ts";

let editor: Editor | null = null;
afterEach(() => editor?.destroy());

function make(content: string) {
  editor = new Editor({ extensions: [StarterKit], content });
  return editor;
}
const paragraphs = (e: Editor) => e.state.doc.children.map((node) => node.textContent);

describe("appending a caption", () => {
  it("fills an empty document's only paragraph instead of adding one", () => {
    const e = make("");
    appendCaption(e, "First words.");
    expect(paragraphs(e)).toEqual(["First words."]);
    appendCaption(e, "");
    expect(paragraphs(e)).toEqual(["First words."]);
  });

  it("keeps a cursor in an earlier paragraph exactly where it was", () => {
    const e = make("<p>One</p><p>Two</p><p>Three</p><p>Four</p>");
    const inSecond = 6 + 2; // "Tw|o"
    e.commands.setTextSelection(inSecond);
    appendCaption(e, "Five");
    expect(paragraphs(e)).toEqual(["One", "Two", "Three", "Four", "Five"]);
    expect(e.state.selection).toBeInstanceOf(TextSelection);
    expect([e.state.selection.from, e.state.selection.to]).toEqual([inSecond, inSecond]);

    e.commands.setTextSelection({ from: 1, to: 4 });
    appendCaption(e, "Six");
    expect([e.state.selection.from, e.state.selection.to]).toEqual([1, 4]);
  });

  it("keeps a node selection as a node selection", () => {
    const e = make("<p>One</p><hr><p>Two</p>");
    e.view.dispatch(e.state.tr.setSelection(NodeSelection.create(e.state.doc, 5)));
    appendCaption(e, "Three");
    expect(e.state.selection).toBeInstanceOf(NodeSelection);
    expect((e.state.selection as NodeSelection).node.type.name).toBe("horizontalRule");
    expect(e.state.selection.from).toBe(5);
  });

  it("moves a cursor at the end along with the new text", () => {
    const e = make("<p>One</p><p>Two</p>");
    e.commands.setTextSelection(e.state.doc.content.size - 1);
    appendCaption(e, "Three");
    expect(e.state.selection.from).toBe(e.state.doc.content.size - 1);
    expect(e.state.doc.resolve(e.state.selection.from).parent.textContent).toBe("Three");
  });
});
