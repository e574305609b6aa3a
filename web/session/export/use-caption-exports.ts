// The caption pages' two downloads of the caption document.
import type { Editor } from "@tiptap/core";
import { useMemo } from "react";
import { exportDocx } from "./docx-export.ts";
import { hasExportableContent } from "./html-input.ts";
import { exportPdf } from "./pdf-export.ts";

export function useCaptionExports(editor: Editor | null, sessionId: string) {
  return useMemo(() => {
    const html = () => {
      const text = editor?.getHTML() ?? "";
      return hasExportableContent(text) ? text : null;
    };
    return {
      exportPdf: async () => {
        const content = html();
        if (content !== null) await exportPdf(content, `captions-${sessionId}`);
      },
      exportDocx: async () => {
        const content = html();
        if (content !== null) await exportDocx(content, `captions-${sessionId}.docx`);
      },
    };
  }, [editor, sessionId]);
}
