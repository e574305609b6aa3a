// Adding HTML at the end of the personal notes. The caller learns whether it was inserted; the
// "open the notes first" toast is shown only for callers that ask for it, so a caller that
// reports failures itself (the selection toolbar) shows one message, not two.
import type { Editor } from "@tiptap/core";
import { toast } from "sonner";
import { t } from "../../i18n/index.ts";

export interface NotesTarget {
  /** The notes window takes the HTML (the notes panel is popped out); it reports its own failure. */
  sendToPopout?: (html: string) => unknown;
  editor: Editor | null;
}

export function addToNotes(target: NotesTarget, html: string, options: { toastOnFailure: boolean }): boolean {
  if (target.sendToPopout) {
    target.sendToPopout(html);
    return true;
  }
  const { editor } = target;
  if (editor && !editor.isDestroyed) {
    editor.chain().focus("end").insertContentAt(editor.state.doc.content.size, html).run();
    return true;
  }
  if (options.toastOnFailure) toast.error(t("session.openNotesFirst"));
  return false;
}

/** Images of the document whose description is missing or blank. */
export function imagesWithoutAltText(editor: Editor | null): number {
  if (!editor) return 0;
  let count = 0;
  editor.state.doc.descendants((node) => {
    if (node.type.name === "image" && !String(node.attrs.alt ?? "").trim()) count += 1;
  });
  return count;
}
