// The notes' formatting bar. Simple mode: history, size, the common marks and lists, link and
// maths; the advanced mode adds the rest after them. Mode, zoom and open palettes belong to this
// editor instance only.
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import {
  AlignCenterIcon,
  AlignJustifyIcon,
  AlignLeftIcon,
  AlignRightIcon,
  BaselineIcon,
  BoldIcon,
  HighlighterIcon,
  ImagePlusIcon,
  ItalicIcon,
  LinkIcon,
  ListIcon,
  ListOrderedIcon,
  ListTodoIcon,
  MinusIcon,
  QuoteIcon,
  Redo2Icon,
  SigmaIcon,
  SlidersHorizontalIcon,
  SquareCodeIcon,
  StrikethroughIcon,
  SubscriptIcon,
  SuperscriptIcon,
  UnderlineIcon,
  Undo2Icon,
  UnlinkIcon,
} from "lucide-react";
import { useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button, Input, Popover, PopoverAnchor, PopoverContent, cn } from "../../app/ui/index.ts";
import type { ConnectionStatus } from "./collab-registry.ts";
import { ConnectionIndicator } from "./connection-indicator.tsx";
import { ToolbarButton, ToolbarListbox, SwatchPalette, type Swatch } from "./toolbar-controls.tsx";

export const FONT_SIZES = [8, 9, 10, 11, 12, 14, 18, 24, 30, 36, 48, 60, 72, 96] as const;
export const DEFAULT_FONT_SIZE = "11";
export const ZOOM_LEVELS = [50, 75, 100, 125, 150, 175, 200] as const;

export const HIGHLIGHT_COLOURS = ["yellow", "blue", "green", "pink", "purple", "orange", "teal", "lavender", "coral", "mint", "cream", "lime"] as const;
export const TEXT_COLOURS = [
  "white", "light-grey", "grey", "dark-grey", "charcoal", "black", "red", "orange", "yellow",
  "green", "blue", "violet", "pink", "burnt-orange", "gold", "forest", "navy", "deep-purple",
] as const;

/** The `colour` catalog key of a palette name ("light-grey" → "lightGrey"). */
const colourKey = (name: string) => name.replace(/-([a-z])/g, (_match, letter: string) => letter.toUpperCase());

/** "12pt" → "12"; none → "11". */
export function fontSizeLabel(stored: unknown): string {
  if (typeof stored !== "string") return DEFAULT_FONT_SIZE;
  const match = /^(\d+(?:\.\d+)?)pt$/.exec(stored.trim());
  return match ? match[1]! : DEFAULT_FONT_SIZE;
}

export interface NoteToolbarProps {
  editor: Editor;
  collaborative: boolean;
  status: ConnectionStatus;
  zoom: number;
  onZoomChange: (zoom: number) => void;
  onInsertMath: () => void;
  onInsertImage: (file: File) => void;
  sticky: boolean;
}

function LinkControl({ editor, inLink }: { editor: Editor; inLink: boolean }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [url, setUrl] = useState("");
  const add = () => {
    const href = url.trim();
    if (href === "") return;
    editor.chain().focus().extendMarkRange("link").setLink({ href }).run();
    setOpen(false);
    setUrl("");
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      add();
    }
  };
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverAnchor asChild>
        <span className="inline-flex">
          <ToolbarButton
            item="link"
            label={t("editor.insertLink")}
            icon={inLink ? <UnlinkIcon /> : <LinkIcon />}
            active={inLink}
            onClick={() => {
              if (inLink) editor.chain().focus().extendMarkRange("link").unsetLink().run();
              else setOpen(true);
            }}
          />
        </span>
      </PopoverAnchor>
      <PopoverContent className="flex w-80 gap-2 p-2" align="start" aria-label={t("editor.insertLink")}>
        <Input
          autoFocus
          type="url"
          aria-label={t("editor.insertLink")}
          placeholder={t("editor.urlPlaceholder")}
          value={url}
          onChange={(event) => setUrl(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <Button type="button" onClick={add}>
          {t("editor.add")}
        </Button>
      </PopoverContent>
    </Popover>
  );
}

export function NoteToolbar({ editor, collaborative, status, zoom, onZoomChange, onInsertMath, onInsertImage, sticky }: NoteToolbarProps) {
  const { t } = useTranslation();
  const [advanced, setAdvanced] = useState(false);
  const fileRef = useRef<HTMLInputElement>(null);
  const state = useEditorState({
    editor,
    selector: ({ editor: e }) => ({
      canUndo: e.can().undo(),
      canRedo: e.can().redo(),
      fontSize: fontSizeLabel(e.getAttributes("textStyle").fontSize),
      bold: e.isActive("bold"),
      italic: e.isActive("italic"),
      underline: e.isActive("underline"),
      bulletList: e.isActive("bulletList"),
      orderedList: e.isActive("orderedList"),
      link: e.isActive("link"),
      heading: ([1, 2, 3] as const).find((level) => e.isActive("heading", { level })) ?? 0,
      strike: e.isActive("strike"),
      highlight: (e.getAttributes("highlight").color as string | undefined) ?? null,
      colour: (e.getAttributes("textStyle").color as string | undefined) ?? null,
      subscript: e.isActive("subscript"),
      superscript: e.isActive("superscript"),
      align: (["left", "center", "right", "justify"] as const).find((align) => e.isActive({ textAlign: align })) ?? "left",
      taskList: e.isActive("taskList"),
      blockquote: e.isActive("blockquote"),
      codeBlock: e.isActive("codeBlock"),
    }),
  });
  const chain = () => editor.chain().focus();
  const highlightSwatches: Swatch[] = HIGHLIGHT_COLOURS.map((name) => ({ name, label: t(`colour.${colourKey(name)}`), colour: `var(--color-highlight-${name})` }));
  const textSwatches: Swatch[] = TEXT_COLOURS.map((name) => ({ name, label: t(`colour.${colourKey(name)}`), colour: `var(--color-editor-text-${name})` }));

  return (
    <div
      role="toolbar"
      aria-label={t("editor.formattingBarLabel")}
      data-slot="note-toolbar"
      data-mode={advanced ? "advanced" : "simple"}
      className={cn("vt-note-toolbar", sticky && "vt-note-toolbar-sticky")}
    >
      <div className="vt-note-toolbar-items">
        <ToolbarButton item="undo" label={t("editor.undo")} icon={<Undo2Icon />} disabled={!state.canUndo} onClick={() => chain().undo().run()} />
        <ToolbarButton item="redo" label={t("editor.redo")} icon={<Redo2Icon />} disabled={!state.canRedo} onClick={() => chain().redo().run()} />
        <ToolbarListbox
          item="font-size"
          label={t("editor.fontSize")}
          value={state.fontSize}
          display={state.fontSize}
          options={FONT_SIZES.map((size) => ({ value: String(size), label: String(size) }))}
          onSelect={(size) => chain().setFontSize(`${size}pt`).run()}
        />
        <ToolbarButton item="bold" label={t("editor.bold")} icon={<BoldIcon />} active={state.bold} onClick={() => chain().toggleBold().run()} />
        <ToolbarButton item="italic" label={t("editor.italic")} icon={<ItalicIcon />} active={state.italic} onClick={() => chain().toggleItalic().run()} />
        <ToolbarButton item="underline" label={t("editor.underline")} icon={<UnderlineIcon />} active={state.underline} onClick={() => chain().toggleUnderline().run()} />
        <ToolbarButton item="bullet-list" label={t("editor.bulletList")} icon={<ListIcon />} active={state.bulletList} onClick={() => chain().toggleBulletList().run()} />
        <ToolbarButton item="numbered-list" label={t("editor.numberedList")} icon={<ListOrderedIcon />} active={state.orderedList} onClick={() => chain().toggleOrderedList().run()} />
        <LinkControl editor={editor} inLink={state.link} />
        <ToolbarButton item="math" label={t("editor.insertMath")} icon={<SigmaIcon />} onClick={onInsertMath} />
        {advanced && (
          <>
            <ToolbarListbox
              item="heading"
              label={t("editor.headings")}
              value={String(state.heading)}
              display={state.heading === 0 ? t("editor.normal") : `H${state.heading}`}
              options={[
                { value: "0", label: t("editor.normal"), name: t("editor.headingNormal") },
                { value: "1", label: "H1", name: t("editor.heading") },
                { value: "2", label: "H2", name: t("editor.heading2") },
                { value: "3", label: "H3", name: t("editor.heading3") },
              ]}
              onSelect={(level) =>
                level === "0" ? chain().setParagraph().run() : chain().setHeading({ level: Number(level) as 1 | 2 | 3 }).run()
              }
            />
            <ToolbarButton item="strike" label={t("editor.strikethrough")} icon={<StrikethroughIcon />} active={state.strike} onClick={() => chain().toggleStrike().run()} />
            <SwatchPalette
              item="highlight"
              label={t("editor.highlight")}
              icon={<HighlighterIcon />}
              swatches={highlightSwatches}
              swatchLabel={(colour) => t("editor.highlightColourNamed", { colour })}
              isActive={(colour) => state.highlight === colour}
              onPick={(colour) => chain().toggleHighlight({ color: colour }).run()}
              removeLabel={t("editor.removeHighlight")}
              onRemove={() => chain().unsetHighlight().run()}
            />
            <SwatchPalette
              item="text-colour"
              label={t("editor.textColour")}
              icon={<BaselineIcon />}
              swatches={textSwatches}
              swatchLabel={(colour) => t("editor.textColourNamed", { colour })}
              isActive={(colour) => state.colour === colour}
              onPick={(colour) => chain().setColor(colour).run()}
              removeLabel={t("editor.removeColour")}
              onRemove={() => chain().unsetColor().run()}
            />
            <ToolbarButton item="subscript" label={t("editor.subscript")} icon={<SubscriptIcon />} active={state.subscript} onClick={() => chain().toggleSubscript().run()} />
            <ToolbarButton item="superscript" label={t("editor.superscript")} icon={<SuperscriptIcon />} active={state.superscript} onClick={() => chain().toggleSuperscript().run()} />
            <ToolbarButton item="align-left" label={t("editor.alignLeft")} icon={<AlignLeftIcon />} active={state.align === "left"} onClick={() => chain().setTextAlign("left").run()} />
            <ToolbarButton item="align-center" label={t("editor.alignCenter")} icon={<AlignCenterIcon />} active={state.align === "center"} onClick={() => chain().setTextAlign("center").run()} />
            <ToolbarButton item="align-right" label={t("editor.alignRight")} icon={<AlignRightIcon />} active={state.align === "right"} onClick={() => chain().setTextAlign("right").run()} />
            <ToolbarButton item="justify" label={t("editor.justify")} icon={<AlignJustifyIcon />} active={state.align === "justify"} onClick={() => chain().setTextAlign("justify").run()} />
            <ToolbarButton item="task-list" label={t("editor.taskList")} icon={<ListTodoIcon />} active={state.taskList} onClick={() => chain().toggleTaskList().run()} />
            <ToolbarButton item="blockquote" label={t("editor.blockquote")} icon={<QuoteIcon />} active={state.blockquote} onClick={() => chain().toggleBlockquote().run()} />
            <ToolbarButton item="code-block" label={t("editor.codeBlock")} icon={<SquareCodeIcon />} active={state.codeBlock} onClick={() => chain().toggleCodeBlock().run()} />
            <ToolbarButton item="horizontal-rule" label={t("editor.horizontalRule")} icon={<MinusIcon />} onClick={() => chain().setHorizontalRule().run()} />
            <ToolbarButton item="image" label={t("editor.insertImage")} icon={<ImagePlusIcon />} onClick={() => fileRef.current?.click()} />
            <input
              ref={fileRef}
              type="file"
              accept="image/*,.heic,.heif"
              hidden
              data-slot="image-file-input"
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = "";
                if (file) onInsertImage(file);
              }}
            />
          </>
        )}
      </div>
      <div className="vt-note-toolbar-end">
        <ToolbarButton
          item="mode"
          label={advanced ? t("editor.simpleToolbar") : t("editor.advancedToolbar")}
          icon={<SlidersHorizontalIcon />}
          onClick={() => setAdvanced((on) => !on)}
        />
        <ToolbarListbox
          item="zoom"
          label={t("editor.zoom")}
          value={String(zoom)}
          display={`${zoom}%`}
          options={ZOOM_LEVELS.map((level) => ({ value: String(level), label: `${level}%` }))}
          onSelect={(level) => onZoomChange(Number(level))}
        />
        {collaborative && <ConnectionIndicator status={status} />}
      </div>
    </div>
  );
}
