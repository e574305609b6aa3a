// The caption pages' two downloads of the caption document.
import { useMemo } from "react";
import { exportDocx } from "./docx-export.ts";
import { hasExportableContent } from "./html-input.ts";
import { exportPdf } from "./pdf-export.ts";

/** A session id can come from the address: the file name keeps only `[A-Za-z0-9._-]`. */
export const captionsFileName = (sessionId: string): string => `captions-${sessionId.replace(/[^A-Za-z0-9._-]/g, "-")}`;

/** `getHtml` reads the caption editor's document when a download starts. */
export function useCaptionExports(getHtml: () => string | null | undefined, sessionId: string) {
  const latest = useMemo(() => ({ getHtml }), []);
  latest.getHtml = getHtml;
  return useMemo(() => {
    const html = () => {
      const text = latest.getHtml() ?? "";
      return hasExportableContent(text) ? text : null;
    };
    const name = captionsFileName(sessionId);
    return {
      exportPdf: async () => {
        const content = html();
        if (content !== null) await exportPdf(content, name);
      },
      exportDocx: async () => {
        const content = html();
        if (content !== null) await exportDocx(content, `${name}.docx`);
      },
    };
  }, [latest, sessionId]);
}
