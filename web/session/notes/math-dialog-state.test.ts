import { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import { noteExtensions } from "./extensions.ts";
import { mapMathDialog, openForEdit, openFromSelection, submitMath, type MathDialogState } from "./math-dialog-state.ts";

const editors: Editor[] = [];
function editorWith(html: string) {
  let state: MathDialogState | null = null;
  const editor = new Editor({
    element: document.createElement("div"),
    extensions: noteExtensions({ placeholder: "", collaboration: null, onMathClick: () => {} }),
    content: html,
    onTransaction: ({ transaction }) => {
      if (state) state = mapMathDialog(state, transaction);
    },
  });
  editors.push(editor);
  return {
    editor,
    track: (opened: MathDialogState) => (state = opened),
    current: () => state!,
  };
}

const posOf = (editor: Editor, type: string) => {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found < 0 && node.type.name === type) found = pos;
  });
  return found;
};

afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
});

describe("the maths dialog's insert and edit", () => {
  it("opens with the selected text and inserts an inline formula in its place", () => {
    const { editor } = editorWith("<p>sum a+b here</p>");
    editor.commands.setTextSelection({ from: 5, to: 8 });
    const state = openFromSelection(editor);
    expect(state).toMatchObject({ open: true, mode: "insert", initialLatex: "a+b" });
    submitMath(editor, state, "a+b");
    expect(editor.getHTML()).toBe('<p>sum <span data-latex="a+b" data-type="inline-math"></span> here</p>');
  });

  it("edits a selected block formula as a block", () => {
    const { editor } = editorWith('<p>x</p><div data-latex="E=mc^2" data-type="block-math"></div>');
    editor.commands.setNodeSelection(posOf(editor, "blockMath"));
    const state = openFromSelection(editor);
    expect(state).toMatchObject({ mode: "edit", kind: "block", initialLatex: "E=mc^2" });
    submitMath(editor, state, "E=mc^3");
    expect(editor.getHTML()).toContain('<div data-latex="E=mc^3" data-type="block-math"></div>');
  });

  it("follows a collaborator's edit before the formula", () => {
    const { editor, track, current } = editorWith('<p>a <span data-latex="x" data-type="inline-math"></span> <span data-latex="y" data-type="inline-math"></span></p>');
    track(openForEdit({ latex: "x", pos: posOf(editor, "inlineMath"), kind: "inline" }));
    editor.commands.insertContentAt(1, "inserted before ");
    submitMath(editor, current(), "x^2");
    expect(editor.getHTML()).toBe(
      '<p>inserted before a <span data-latex="x^2" data-type="inline-math"></span> <span data-latex="y" data-type="inline-math"></span></p>',
    );
  });

  it("inserts the source as a new formula when the edited one was removed", () => {
    const { editor, track, current } = editorWith('<p>a <span data-latex="x" data-type="inline-math"></span>b</p><p>end</p>');
    const pos = posOf(editor, "inlineMath");
    track(openForEdit({ latex: "x", pos, kind: "inline" }));
    editor.commands.deleteRange({ from: pos, to: pos + 1 });
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    submitMath(editor, current(), "x+1");
    expect(editor.getHTML()).toBe('<p>a b</p><p>end<span data-latex="x+1" data-type="inline-math"></span></p>');
  });

  it("never writes a formula into another kind of node at the mapped place", () => {
    const { editor, track, current } = editorWith('<div data-latex="z" data-type="block-math"></div><p>text</p>');
    const pos = posOf(editor, "blockMath");
    track(openForEdit({ latex: "z", pos, kind: "block" }));
    // The formula becomes a paragraph in one step, so its position is not reported deleted.
    editor.view.dispatch(editor.state.tr.setNodeMarkup(pos, editor.schema.nodes.paragraph!));
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    submitMath(editor, current(), "z^2");
    expect(editor.getHTML()).not.toContain('data-latex="z"');
    expect(editor.getHTML()).toContain('<div data-latex="z^2" data-type="block-math"></div>');
    expect(editor.state.doc.firstChild?.type.name).toBe("paragraph");
  });
});
