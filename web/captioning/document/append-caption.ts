// Appending a committed caption without taking the captioner's cursor away from a correction.
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";

export function appendCaption(editor: Editor | null, text: string): void {
  if (!editor || editor.isDestroyed || text === "") return;
  const { state } = editor;
  const { doc, selection, schema } = state;
  const only = doc.childCount === 1 ? doc.firstChild : null;
  if (only && only.type.name === "paragraph" && only.content.size === 0) {
    editor.view.dispatch(state.tr.insertText(text, 1));
    return;
  }
  const tr = state.tr.insert(doc.content.size, schema.nodes.paragraph!.create(null, schema.text(text)));
  // The last position inside the document before the append: a cursor there follows the text.
  const lastPosition = TextSelection.atEnd(doc).from;
  if (selection.from < lastPosition) tr.setSelection(selection.map(tr.doc, tr.mapping));
  else tr.setSelection(TextSelection.atEnd(tr.doc));
  editor.view.dispatch(tr);
}
