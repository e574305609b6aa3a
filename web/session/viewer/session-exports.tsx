// The viewer's downloads: notes, professional notes and the transcript, one export at a time.
// The tiles report their latest HTML here; the menus read it when an export starts.
import type { Editor } from "@tiptap/core";
import { DownloadIcon } from "lucide-react";
import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, Spinner } from "../../app/ui/index.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { exportDocx, exportPdf, exportTranscriptText, hasExportableContent, useExportRunner } from "../export/index.ts";

type Source = "notes" | "proNotes" | "transcript";

export function useSessionExports(title: string) {
  const { t } = useTranslation();
  const runner = useExportRunner();
  const html = useRef<Record<Source, string>>({ notes: "", proNotes: "", transcript: "" });
  const editors = useRef<Partial<Record<Source, Editor | null>>>({});
  const [transcriptKnown, setTranscriptKnown] = useState(false);

  const setHtml = useCallback((source: Source, value: string) => {
    html.current[source] = value;
    if (source === "transcript") setTranscriptKnown(value !== "");
  }, []);

  /** A notes tile's editor: its HTML at the moment of the export wins over the last report. */
  const setEditor = useCallback((source: "notes" | "proNotes", editor: Editor | null) => {
    editors.current[source] = editor;
  }, []);
  const latestHtml = (source: Source) => {
    const editor = editors.current[source];
    return editor && !editor.isDestroyed ? editor.getHTML() : html.current[source];
  };

  const names: Record<Source, string> = {
    notes: title,
    proNotes: `${title} - ${t("session.proNotes")}`,
    transcript: `${title} - Transcript`,
  };
  const what: Record<Source, string> = { notes: "notes", proNotes: "pro notes", transcript: "transcript" };

  const exportAs = (source: Source, kind: "pdf" | "docx") => {
    const id = `${source}-${kind}`;
    void runner.run(id, `${what[source]} as ${kind.toUpperCase()}`, async () => {
      const content = latestHtml(source);
      if (source !== "transcript" && !hasExportableContent(content)) {
        toast.error(t("session.noNotesToExport"));
        return;
      }
      if (kind === "pdf") await exportPdf(content, names[source]);
      else await exportDocx(content, source === "notes" ? `${title} - Notes` : names[source]);
    });
  };
  const exportText = (words: readonly TranscriptWord[]) => void runner.run("transcript-txt", "transcript as text", () => exportTranscriptText(words, title));

  return { running: runner.running, setHtml, setEditor, transcriptKnown, exportAs, exportText };
}

export type SessionExports = ReturnType<typeof useSessionExports>;

/** The download menu of a notes tile. */
export function NotesDownloadMenu({ exports, source, label }: { exports: SessionExports; source: "notes" | "proNotes"; label: string }) {
  const { t } = useTranslation();
  const mine = exports.running?.startsWith(`${source}-`) ?? false;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon-xs" aria-label={mine ? t("session.exporting") : label} title={mine ? t("session.exporting") : label} disabled={exports.running !== null}>
          {mine ? <Spinner className="size-3" /> : <DownloadIcon aria-hidden />}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem onSelect={() => exports.exportAs(source, "pdf")}>{t("session.downloadAsPdf")}</DropdownMenuItem>
        <DropdownMenuItem onSelect={() => exports.exportAs(source, "docx")}>{t("session.downloadAsDocx")}</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

/** The transcript options' download buttons. */
export function TranscriptDownloads({ exports, words }: { exports: SessionExports; words: readonly TranscriptWord[] }) {
  const { t } = useTranslation();
  if (words.length === 0) return null;
  const label = (id: string, key: string) => (exports.running === id ? t("session.exporting") : t(key));
  const busy = exports.running !== null;
  return (
    <div className="flex flex-wrap gap-2">
      <Button size="sm" variant="outline" disabled={busy} onClick={() => exports.exportText(words)}>
        {label("transcript-txt", "session.downloadTranscriptAsText")}
      </Button>
      {exports.transcriptKnown && (
        <>
          <Button size="sm" variant="outline" disabled={busy} onClick={() => exports.exportAs("transcript", "pdf")}>
            {label("transcript-pdf", "session.downloadTranscriptAsPdf")}
          </Button>
          <Button size="sm" variant="outline" disabled={busy} onClick={() => exports.exportAs("transcript", "docx")}>
            {label("transcript-docx", "session.downloadTranscriptAsDocx")}
          </Button>
        </>
      )}
    </div>
  );
}
