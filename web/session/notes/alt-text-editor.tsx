// Descriptions for every image of a note, one dialog for all of them. Saving writes them back by
// image order, and only where the image at that place is still the one that was described: a
// collaborator may have replaced or moved images meanwhile.
import type { Editor } from "@tiptap/core";
import type { Node as PmNode } from "@tiptap/pm/model";
import { deepEqual } from "fast-equals";
import { ChevronLeftIcon, ChevronRightIcon, InfoIcon } from "lucide-react";
import { useEffect, useId, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button, FormDialog, Label, Textarea, Tooltip, TooltipContent, TooltipTrigger, cn } from "../../app/ui/index.ts";

export const ALT_TEXT_MAX = 250;

export interface NoteImageEntry {
  src: string;
  alt: string;
  pos: number;
}

export function listImages(doc: PmNode): NoteImageEntry[] {
  const images: NoteImageEntry[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === "image") {
      images.push({ src: String(node.attrs.src ?? ""), alt: typeof node.attrs.alt === "string" ? node.attrs.alt : "", pos });
    }
  });
  return images;
}

/** The image to start at: the given one, else the first without text, else the first. */
export function startIndex(images: readonly NoteImageEntry[], pos: number | null): number {
  const given = pos === null ? -1 : images.findIndex((image) => image.pos === pos);
  if (given >= 0) return given;
  const empty = images.findIndex((image) => image.alt.trim() === "");
  return empty >= 0 ? empty : 0;
}

/** Writes the texts back in one transaction, matching images by order and unchanged source. */
export function saveAltTexts(editor: Editor, described: readonly NoteImageEntry[], texts: readonly string[]): void {
  const current = listImages(editor.state.doc);
  const tr = editor.state.tr;
  current.forEach((image, index) => {
    const before = described[index];
    if (!before || before.src !== image.src || texts[index] === undefined || texts[index] === image.alt) return;
    const node = tr.doc.nodeAt(image.pos);
    if (node) tr.setNodeMarkup(image.pos, undefined, { ...node.attrs, alt: texts[index] });
  });
  if (tr.docChanged) editor.view.dispatch(tr);
}

export interface AltTextEditorProps {
  editor: Editor;
  open: boolean;
  /** The position of the image to open at, if any. */
  initialPos: number | null;
  onOpenChange: (open: boolean) => void;
}

export function AltTextEditor({ editor, open, initialPos, onOpenChange }: AltTextEditorProps) {
  const { t } = useTranslation();
  const fieldId = useId();
  const [images, setImages] = useState<NoteImageEntry[]>([]);
  const [texts, setTexts] = useState<string[]>([]);
  const [index, setIndex] = useState(0);

  useEffect(() => {
    if (!open) return;
    const found = listImages(editor.state.doc);
    setImages(found);
    setTexts(found.map((image) => image.alt));
    setIndex(startIndex(found, initialPos));
  }, [open, editor, initialPos]);

  const count = images.length;
  const current = images[index];
  const text = texts[index] ?? "";
  const changed = !deepEqual(texts, images.map((image) => image.alt));
  const move = (step: number) => setIndex((at) => (count === 0 ? 0 : Math.min(count - 1, Math.max(0, at + step))));

  const onListKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key === "ArrowLeft" || event.key === "ArrowUp") move(-1);
    else if (event.key === "ArrowRight" || event.key === "ArrowDown") move(1);
    else return;
    event.preventDefault();
  };

  const submit = () => {
    saveAltTexts(editor, images, texts);
    onOpenChange(false);
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={t("editor.altText.modalTitle")}
      submitLabel={t("common.save")}
      cancelLabel={t("common.cancel")}
      submitDisabled={!changed}
      onSubmit={submit}
      maxWidth="44rem"
      contentAttributes={{ "data-alt-text-editor": "" }}
    >
      <div className="flex flex-col gap-4 sm:flex-row">
        <ul
          aria-label={t("editor.altText.imageList")}
          tabIndex={0}
          onKeyDown={onListKeyDown}
          className="flex max-h-72 shrink-0 flex-row gap-2 overflow-auto rounded-md outline-none focus-visible:ring-2 focus-visible:ring-ring sm:w-40 sm:flex-col"
        >
          {images.map((image, at) => (
            <li key={`${image.pos}-${at}`}>
              <button
                type="button"
                data-slot="alt-text-image"
                tabIndex={-1}
                aria-current={at === index ? "true" : undefined}
                onClick={() => setIndex(at)}
                className={cn(
                  "flex w-full items-center gap-2 rounded-md border p-1 text-left text-xs",
                  at === index ? "border-primary bg-accent" : "border-border",
                )}
              >
                <img src={image.src} alt="" className="size-10 shrink-0 rounded object-cover" />
                <span className="flex flex-col">
                  <span className="font-medium">{at + 1}</span>
                  <span className="text-muted-foreground">
                    {(texts[at] ?? "").trim() !== "" ? t("editor.altText.altTextAdded") : t("editor.altText.empty")}
                  </span>
                </span>
              </button>
            </li>
          ))}
        </ul>
        <div className="flex min-w-0 flex-1 flex-col gap-3">
          {current && (
            <img src={current.src} alt={t("editor.altText.imagePreviewAlt")} className="max-h-48 w-full rounded-md object-contain" />
          )}
          {count > 1 && (
            <div className="flex items-center justify-between gap-2">
              <Button type="button" variant="outline" size="icon-sm" aria-label={t("editor.altText.previousImage")} disabled={index === 0} onClick={() => move(-1)}>
                <ChevronLeftIcon />
              </Button>
              <span aria-live="polite" aria-label={t("editor.altText.imageCounter", { current: index + 1, total: count })} className="text-sm">
                {index + 1} / {count}
              </span>
              <Button type="button" variant="outline" size="icon-sm" aria-label={t("editor.altText.nextImage")} disabled={index === count - 1} onClick={() => move(1)}>
                <ChevronRightIcon />
              </Button>
            </div>
          )}
          <div className="flex items-center gap-1">
            <Label htmlFor={fieldId}>{t("editor.altText.label")}</Label>
            <Tooltip>
              <TooltipTrigger asChild>
                <Button type="button" variant="ghost" size="icon-xs" aria-label={t("editor.altText.infoLabel")}>
                  <InfoIcon />
                </Button>
              </TooltipTrigger>
              <TooltipContent>{t("editor.altText.tooltip")}</TooltipContent>
            </Tooltip>
          </div>
          <Textarea
            id={fieldId}
            rows={4}
            maxLength={ALT_TEXT_MAX}
            placeholder={t("editor.altText.placeholder")}
            value={text}
            disabled={!current}
            onChange={(event) => {
              const value = event.target.value.slice(0, ALT_TEXT_MAX);
              setTexts((all) => all.map((old, at) => (at === index ? value : old)));
            }}
          />
          <p className="text-xs text-muted-foreground" data-alt-text-count="">
            {t("common.charactersUsed", { count: text.length, max: ALT_TEXT_MAX })}
          </p>
        </div>
      </div>
    </FormDialog>
  );
}
