import { NodeViewWrapper, type ReactNodeViewProps } from "@tiptap/react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../app/ui/index.ts";

export const ALT_PREVIEW_LENGTH = 150;

export interface NoteImageStorage {
  /** Opens the alt-text editor at the image at this position; set by the editor that shows it. */
  openAltText: ((pos: number) => void) | null;
}

export function ImageView({ node, editor, getPos, selected }: ReactNodeViewProps) {
  const { t } = useTranslation();
  const [expanded, setExpanded] = useState(false);
  const src = typeof node.attrs.src === "string" ? node.attrs.src : "";
  const alt = typeof node.attrs.alt === "string" ? node.attrs.alt : "";
  const long = alt.length > ALT_PREVIEW_LENGTH;
  const storage = (editor.storage as unknown as Record<string, NoteImageStorage | undefined>).image;

  const openAltText = () => {
    const pos = getPos();
    if (typeof pos === "number") storage?.openAltText?.(pos);
  };

  return (
    <NodeViewWrapper className="vt-note-image" data-selected={selected ? "true" : undefined} data-drag-handle="">
      <div className="vt-note-image-frame">
        <img src={src} alt={alt} draggable={false} />
        {editor.isEditable && (
          <Button
            type="button"
            variant="secondary"
            size="xs"
            className="vt-note-image-alt-button"
            aria-label={t("editor.altText.addAltText")}
            contentEditable={false}
            onClick={openAltText}
          >
            {t("editor.altText.altBadge")}
          </Button>
        )}
      </div>
      {alt !== "" && (
        <p className="vt-note-image-alt" contentEditable={false}>
          <span className="font-semibold">{t("editor.altText.altLabel")}</span>{" "}
          {long && !expanded ? `${alt.slice(0, ALT_PREVIEW_LENGTH)}... ` : `${alt} `}
          {long && (
            <Button type="button" variant="link" size="xs" className="h-auto p-0" onClick={() => setExpanded((open) => !open)}>
              {expanded ? t("common.showLess") : t("editor.altText.readMore")}
            </Button>
          )}
        </p>
      )}
    </NodeViewWrapper>
  );
}
