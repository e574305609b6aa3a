// The caption text: a rich-text editor bound to the caption document's fragment "default". The
// shared document keeps the undo history; the partial line is drawn under the text and is never
// part of the document. Whatever a guest wrote into the document is rendered by the editor's
// schema as text and formatting only.
import "katex/dist/katex.min.css";
import type { Editor } from "@tiptap/core";
import Collaboration from "@tiptap/extension-collaboration";
import { BlockMath, InlineMath } from "@tiptap/extension-mathematics";
import { EditorContent, useEditor } from "@tiptap/react";
import StarterKit from "@tiptap/starter-kit";
import { BoldIcon, Heading2Icon, Heading3Icon, ItalicIcon, ListIcon, ListOrderedIcon, Redo2Icon, SigmaIcon, SquareCodeIcon, Undo2Icon } from "lucide-react";
import { useEffect, useImperativeHandle, useRef, useState, useSyncExternalStore, type Ref } from "react";
import { useTranslation } from "react-i18next";
import type * as Y from "yjs";
import { TooltipProvider } from "../../app/ui/index.ts";
import { KATEX_OPTIONS, type MathKind } from "../../session/notes/extensions.ts";
import { MathInputDialog } from "../../session/notes/math-input-dialog.tsx";
import { CLOSED_MATH_DIALOG, closeMathDialog, mapMathDialog, openForEdit, openFromSelection, submitMath, type MathDialogState } from "../../session/notes/math-dialog-state.ts";
import { ToolbarButton } from "../../session/notes/toolbar-controls.tsx";
import { appendCaption } from "./append-caption.ts";

export const CAPTION_FRAGMENT = "default";

export interface CaptionEditorHandle {
  appendText(text: string): void;
  undo(): void;
  redo(): void;
  /** The blocks joined by line breaks. */
  getText(): string;
  getHTML(): string;
  scrollToBottom(): void;
}

/** A partial line kept outside React: a new one re-renders the line alone, not the page. */
export interface PartialLineSource {
  subscribe(onChange: () => void): () => void;
  get(): string;
}

export interface CaptionEditorProps {
  doc: Y.Doc;
  editable?: boolean;
  onUpdate?: (editor: Editor) => void;
  partialText?: string;
  /** In place of partialText. */
  partialSource?: PartialLineSource;
  /** After a new partial line from partialSource is on the page. */
  onPartialChange?: () => void;
  /** CSS font size of the text ("1.25rem"). */
  fontSize?: string;
  ref?: Ref<CaptionEditorHandle>;
}

function captionExtensions(doc: Y.Doc, onMathClick: (latex: string, pos: number, kind: MathKind) => void) {
  return [
    StarterKit.configure({ undoRedo: false, link: false }),
    InlineMath.configure({ katexOptions: { ...KATEX_OPTIONS, displayMode: false }, onClick: (node, pos) => onMathClick(String(node.attrs.latex ?? ""), pos, "inline") }),
    BlockMath.configure({ katexOptions: { ...KATEX_OPTIONS, displayMode: true }, onClick: (node, pos) => onMathClick(String(node.attrs.latex ?? ""), pos, "block") }),
    Collaboration.configure({ document: doc, field: CAPTION_FRAGMENT }),
  ];
}

function CaptionToolbar({ editor, onInsertMath }: { editor: Editor; onInsertMath: () => void }) {
  const { t } = useTranslation();
  const [, redraw] = useState(0);
  useEffect(() => {
    const update = () => redraw((n) => n + 1);
    editor.on("transaction", update);
    return () => void editor.off("transaction", update);
  }, [editor]);
  const chain = () => editor.chain().focus();
  return (
    <div role="toolbar" aria-label={t("captioner.formattingToolbarLabel")} className="flex flex-wrap items-center gap-1 border-b border-border p-1">
      <ToolbarButton item="undo" label={t("editor.undo")} icon={<Undo2Icon />} onClick={() => chain().undo().run()} />
      <ToolbarButton item="redo" label={t("editor.redo")} icon={<Redo2Icon />} onClick={() => chain().redo().run()} />
      <ToolbarButton item="bold" label={t("editor.bold")} icon={<BoldIcon />} active={editor.isActive("bold")} onClick={() => chain().toggleBold().run()} />
      <ToolbarButton item="italic" label={t("editor.italic")} icon={<ItalicIcon />} active={editor.isActive("italic")} onClick={() => chain().toggleItalic().run()} />
      <ToolbarButton
        item="heading2"
        label={t("editor.heading2")}
        icon={<Heading2Icon />}
        active={editor.isActive("heading", { level: 2 })}
        onClick={() => chain().toggleHeading({ level: 2 }).run()}
      />
      <ToolbarButton
        item="heading3"
        label={t("editor.heading3")}
        icon={<Heading3Icon />}
        active={editor.isActive("heading", { level: 3 })}
        onClick={() => chain().toggleHeading({ level: 3 }).run()}
      />
      <ToolbarButton item="bulletList" label={t("editor.bulletList")} icon={<ListIcon />} active={editor.isActive("bulletList")} onClick={() => chain().toggleBulletList().run()} />
      <ToolbarButton item="orderedList" label={t("editor.numberedList")} icon={<ListOrderedIcon />} active={editor.isActive("orderedList")} onClick={() => chain().toggleOrderedList().run()} />
      <ToolbarButton item="codeBlock" label={t("editor.codeBlock")} icon={<SquareCodeIcon />} active={editor.isActive("codeBlock")} onClick={() => chain().toggleCodeBlock().run()} />
      <ToolbarButton item="math" label={t("editor.insertMath")} icon={<SigmaIcon />} onClick={onInsertMath} />
    </div>
  );
}

function PartialLine({ text }: { text: string }) {
  return text ? (
    <p className="italic opacity-50" data-slot="caption-partial">
      {text}
    </p>
  ) : null;
}

function LivePartialLine({ source, onChange }: { source: PartialLineSource; onChange?: () => void }) {
  const text = useSyncExternalStore(source.subscribe, source.get);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  useEffect(() => {
    onChangeRef.current?.();
  }, [text]);
  return <PartialLine text={text} />;
}

export function CaptionEditor({ doc, editable = true, onUpdate, partialText, partialSource, onPartialChange, fontSize, ref }: CaptionEditorProps) {
  const [math, setMath] = useState<MathDialogState>(CLOSED_MATH_DIALOG);
  const onUpdateRef = useRef(onUpdate);
  onUpdateRef.current = onUpdate;
  const editorRef = useRef<Editor | null>(null);
  const scrollRef = useRef<HTMLDivElement | null>(null);

  const editor = useEditor(
    {
      extensions: captionExtensions(doc, (latex, pos, kind) => {
        if (editorRef.current?.isEditable) setMath(openForEdit({ latex, pos, kind }));
      }),
      editable,
      autofocus: editable ? "end" : false,
      editorProps: { attributes: { class: "tiptap vt-caption-content", spellcheck: editable ? "true" : "false" } },
      onUpdate: ({ editor: changed }) => onUpdateRef.current?.(changed),
      onTransaction: ({ transaction }) => setMath((state) => mapMathDialog(state, transaction)),
    },
    [doc],
  );
  editorRef.current = editor;

  // Through the options, not the view: on a busy machine this can run before the editor is
  // mounted, when its view has no element yet; a view mounted later takes the options.
  useEffect(() => {
    if (!editor) return;
    if (editor.options.editable !== editable) editor.setEditable(editable);
    const attributes = { ...editor.options.editorProps.attributes, spellcheck: editable ? "true" : "false" };
    editor.setOptions({ editorProps: { ...editor.options.editorProps, attributes } });
  }, [editor, editable]);

  useImperativeHandle(
    ref,
    () => ({
      appendText: (text) => appendCaption(editorRef.current, text),
      undo: () => void editorRef.current?.commands.undo(),
      redo: () => void editorRef.current?.commands.redo(),
      getText: () => editorRef.current?.getText({ blockSeparator: "\n" }) ?? "",
      getHTML: () => editorRef.current?.getHTML() ?? "",
      scrollToBottom: () => {
        const element = scrollRef.current;
        if (element) element.scrollTo({ top: element.scrollHeight, behavior: "smooth" });
      },
    }),
    [],
  );

  return (
    <TooltipProvider>
      <div className="flex min-h-0 flex-col" data-slot="caption-editor">
        {editable && editor && <CaptionToolbar editor={editor} onInsertMath={() => setMath(openFromSelection(editor))} />}
        <div ref={scrollRef} className="min-h-0 flex-1 overflow-y-auto p-3" style={fontSize ? { fontSize } : undefined}>
          <EditorContent editor={editor} />
          {partialSource ? <LivePartialLine source={partialSource} onChange={onPartialChange} /> : <PartialLine text={partialText ?? ""} />}
        </div>
        {editable && editor && (
          <MathInputDialog
            open={math.open}
            mode={math.mode}
            kind={math.kind}
            initialLatex={math.initialLatex}
            onOpenChange={(open) => setMath((state) => (open ? state : closeMathDialog(state)))}
            onSubmit={(latex) => submitMath(editor, math, latex)}
          />
        )}
      </div>
    </TooltipProvider>
  );
}
