// Whether the maths dialog inserts a new formula or edits one, and where. An edit request follows
// the document while the dialog is open: collaborators' edits move its position, and a request
// whose formula was removed (or replaced by another node) inserts a new formula instead of
// writing into whatever now sits at that place.
import type { Editor } from "@tiptap/core";
import { NodeSelection, type Transaction } from "@tiptap/pm/state";
import type { MathKind } from "./extensions.ts";

export interface MathEditRequest {
  latex: string;
  pos: number;
  kind: MathKind;
  /** The formula was deleted since the dialog opened. */
  deleted?: boolean;
}

export type MathDialogState =
  | { open: false; mode: "insert" | "edit"; kind: MathKind; initialLatex: string; request: MathEditRequest | null }
  | { open: true; mode: "insert"; kind: "inline"; initialLatex: string; request: null }
  | { open: true; mode: "edit"; kind: MathKind; initialLatex: string; request: MathEditRequest };

export const CLOSED_MATH_DIALOG: MathDialogState = { open: false, mode: "insert", kind: "inline", initialLatex: "", request: null };

const NODE_OF_KIND: Record<MathKind, string> = { inline: "inlineMath", block: "blockMath" };

export function openForEdit(request: MathEditRequest): MathDialogState {
  return { open: true, mode: "edit", kind: request.kind, initialLatex: request.latex, request: { ...request, deleted: false } };
}

/** The toolbar's maths button: edit a selected formula, else insert with the selected text. */
export function openFromSelection(editor: Editor): MathDialogState {
  const { selection, doc } = editor.state;
  if (selection instanceof NodeSelection) {
    const name = selection.node.type.name;
    if (name === NODE_OF_KIND.inline || name === NODE_OF_KIND.block) {
      const kind: MathKind = name === NODE_OF_KIND.block ? "block" : "inline";
      return openForEdit({ latex: String(selection.node.attrs.latex ?? ""), pos: selection.from, kind });
    }
  }
  const text = selection.empty ? "" : doc.textBetween(selection.from, selection.to, "");
  return { open: true, mode: "insert", kind: "inline", initialLatex: text, request: null };
}

export function closeMathDialog(state: MathDialogState): MathDialogState {
  return { ...state, open: false } as MathDialogState;
}

/** The state after a document change: an open edit request follows the change's mapping. */
export function mapMathDialog(state: MathDialogState, tr: Transaction): MathDialogState {
  if (!state.open || state.mode !== "edit" || !tr.docChanged) return state;
  const result = tr.mapping.mapResult(state.request.pos, 1);
  return { ...state, request: { ...state.request, pos: result.pos, deleted: state.request.deleted || result.deleted } };
}

/** Applies the submitted source (already trimmed). */
export function submitMath(editor: Editor, state: MathDialogState, latex: string): void {
  if (latex === "") return;
  if (state.mode === "edit" && state.request) {
    const { pos, kind, deleted } = state.request;
    const node = deleted ? null : editor.state.doc.nodeAt(pos);
    if (node && node.type.name === NODE_OF_KIND[kind]) {
      const tr = editor.state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, latex });
      editor.view.dispatch(tr);
      editor.commands.focus();
      return;
    }
    // The formula is gone: keep what was typed as a new formula at the selection.
    editor.chain().focus().insertContent({ type: NODE_OF_KIND[kind], attrs: { latex } }).run();
    return;
  }
  editor.chain().focus().insertContent({ type: NODE_OF_KIND.inline, attrs: { latex } }).run();
}
