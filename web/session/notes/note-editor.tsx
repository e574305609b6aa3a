// The notes editor: a local editor filled from HTML, or, with collaboration settings, an editor
// of a shared document that every window and user of that document name edits together.
import "katex/dist/katex.min.css";
import "./note-editor.css";
import type { Editor, JSONContent } from "@tiptap/core";
import { EditorContent, useEditor, useEditorState } from "@tiptap/react";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { TooltipProvider } from "../../app/ui/index.ts";
import { convertHeicToJpeg, isHeicFile } from "../../upload/heic.ts";
import { AltTextEditor } from "./alt-text-editor.tsx";
import type { CollabHandle, CollabState } from "./collab-registry.ts";
import type { CollabSettings } from "./collab-settings.ts";
import { noteExtensions } from "./extensions.ts";
import type { NoteImageStorage } from "./image-node.ts";
import { MathInputDialog } from "./math-input-dialog.tsx";
import { CLOSED_MATH_DIALOG, closeMathDialog, mapMathDialog, openForEdit, openFromSelection, submitMath, type MathDialogState } from "./math-dialog-state.ts";
import { NoteToolbar } from "./note-toolbar.tsx";
import { handleLinkClick, handleLinkEnter } from "./open-link.ts";
import { stripPastedTextColour } from "./paste-cleanup.ts";
import { useSeedEmptyCollabDoc } from "./seed-empty-collab-doc.ts";
import { useCollabDocument } from "./use-collab-document.ts";

export interface NoteEditorProps {
  /** Initial HTML of a local editor; a collaborative editor ignores it. */
  content?: string;
  editable?: boolean;
  placeholder?: string;
  emptyReadOnlyMessage?: string;
  collaboration?: CollabSettings;
  seedIfEmpty?: () => Promise<string | null | undefined>;
  seedingMessage?: string;
  onUpdate?: (json: JSONContent, html: string) => void;
  onEditorReady?: (editor: Editor | null) => void;
  onOpenAltTextModalReady?: (open: (pos?: number) => void) => void;
  stickySimpleToolbar?: boolean;
}

export function NoteEditor(props: NoteEditorProps) {
  const { handle, state } = useCollabDocument(props.collaboration);
  // A collaborative editor is made only once its shared document is there.
  if (props.collaboration?.serverUrl && !handle) return <div className="vt-note-editor" data-slot="note-editor" />;
  return <NoteEditorBody key={handle ? handle.doc.guid : "local"} {...props} handle={handle} collab={state} />;
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("The image could not be read"));
    reader.readAsDataURL(file);
  });
}

function NoteEditorBody({
  content,
  editable = true,
  placeholder,
  emptyReadOnlyMessage,
  collaboration,
  seedIfEmpty,
  seedingMessage,
  onUpdate,
  onEditorReady,
  onOpenAltTextModalReady,
  stickySimpleToolbar = true,
  handle,
  collab,
}: NoteEditorProps & { handle: CollabHandle | null; collab: CollabState }) {
  const { t } = useTranslation();
  const [math, setMath] = useState<MathDialogState>(CLOSED_MATH_DIALOG);
  const [altText, setAltText] = useState<{ open: boolean; pos: number | null }>({ open: false, pos: null });
  const [zoom, setZoom] = useState(100);
  const onUpdateRef = useRef(onUpdate);
  onUpdateRef.current = onUpdate;
  const editorRef = useRef<Editor | null>(null);

  const editor = useEditor(
    {
      extensions: noteExtensions({
        placeholder: placeholder ?? t("editor.placeholder"),
        collaboration: handle && collaboration ? { doc: handle.doc, provider: handle.provider, user: collaboration.user } : null,
        onMathClick: (latex, pos, kind) => {
          if (editorRef.current?.isEditable) setMath(openForEdit({ latex, pos, kind }));
        },
      }),
      content: handle ? undefined : (content ?? ""),
      editable,
      editorProps: {
        attributes: { class: "tiptap vt-note-content" },
        transformPastedHTML: stripPastedTextColour,
        handleDOMEvents: {
          click: (view, event) => handleLinkClick(view, event),
          keydown: (view, event) => handleLinkEnter(view, event),
        },
      },
      onUpdate: ({ editor: changed }) => onUpdateRef.current?.(changed.getJSON(), changed.getHTML()),
      onTransaction: ({ transaction }) => setMath((state) => mapMathDialog(state, transaction)),
    },
    [],
  );
  editorRef.current = editor;

  useEffect(() => {
    if (editor && editor.isEditable !== editable) editor.setEditable(editable);
  }, [editor, editable]);

  useEffect(() => {
    if (!editor) return;
    onEditorReady?.(editor);
    return () => onEditorReady?.(null);
    // The callback is read when the editor comes and goes, not on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  useEffect(() => {
    if (!editor) return;
    const storage = (editor.storage as unknown as Record<string, NoteImageStorage | undefined>).image;
    if (storage) storage.openAltText = (pos) => setAltText({ open: true, pos });
    onOpenAltTextModalReady?.((pos?: number) => setAltText({ open: true, pos: pos ?? null }));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  const seeding = useSeedEmptyCollabDoc({
    editor,
    doc: handle?.doc ?? null,
    provider: handle?.provider ?? null,
    synced: collab.synced,
    seed: seedIfEmpty,
  });
  const isEmpty = useEditorState({ editor, selector: ({ editor: e }) => e?.isEmpty ?? true });

  const insertImage = async (file: File) => {
    if (!editor) return;
    let image = file;
    if (isHeicFile(file)) {
      const id = toast.loading(t("toast.convertingPhoto"));
      try {
        image = await convertHeicToJpeg(file);
        toast.dismiss(id);
      } catch {
        toast.error(t("toast.heicConversionFailed"), { id });
        return;
      }
    }
    const src = await readAsDataUrl(image);
    if (!editor.isDestroyed) editor.chain().focus().setImage({ src, alt: "" }).run();
  };

  const focusEndOnEmptyArea = (event: MouseEvent<HTMLDivElement>) => {
    if (!editor || !(event.target instanceof Element) || event.target.closest(".ProseMirror")) return;
    editor.commands.focus("end");
  };

  const overlay = editable
    ? null
    : seeding
      ? seedingMessage
      : isEmpty && (!handle || collab.synced)
        ? emptyReadOnlyMessage
        : null;

  return (
    <TooltipProvider>
      <div className="vt-note-editor" data-slot="note-editor" data-editable={editable ? "true" : "false"}>
        {editable && editor && (
          <NoteToolbar
            editor={editor}
            collaborative={handle !== null}
            status={collab.status}
            zoom={zoom}
            onZoomChange={setZoom}
            onInsertMath={() => setMath(openFromSelection(editor))}
            onInsertImage={(file) => void insertImage(file)}
            sticky={stickySimpleToolbar}
          />
        )}
        <div className="vt-note-scroll" data-slot="note-editor-area" onClick={focusEndOnEmptyArea}>
          <div
            className="vt-note-surface"
            data-zoom={zoom}
            style={zoom === 100 ? undefined : { transform: `scale(${zoom / 100})`, width: `${10000 / zoom}%` }}
          >
            <EditorContent editor={editor} />
          </div>
          {overlay && (
            <p className="vt-note-overlay" data-slot="note-editor-overlay">
              {overlay}
            </p>
          )}
        </div>
        {editable && editor && (
          <>
            <MathInputDialog
              open={math.open}
              mode={math.mode}
              kind={math.kind}
              initialLatex={math.initialLatex}
              onOpenChange={(open) => setMath((state) => (open ? state : closeMathDialog(state)))}
              onSubmit={(latex) => submitMath(editor, math, latex)}
            />
            <AltTextEditor
              editor={editor}
              open={altText.open}
              initialPos={altText.pos}
              onOpenChange={(open) => setAltText((state) => ({ ...state, open }))}
            />
          </>
        )}
      </div>
    </TooltipProvider>
  );
}
