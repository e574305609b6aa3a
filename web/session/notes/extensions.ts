// The notes editor's schema: the extensions and their settings, in order.
import type { HocuspocusProvider } from "@hocuspocus/provider";
import type { AnyExtension } from "@tiptap/core";
import Collaboration from "@tiptap/extension-collaboration";
import CollaborationCaret from "@tiptap/extension-collaboration-caret";
import Highlight from "@tiptap/extension-highlight";
import { TaskItem, TaskList } from "@tiptap/extension-list";
import { BlockMath, InlineMath } from "@tiptap/extension-mathematics";
import Subscript from "@tiptap/extension-subscript";
import Superscript from "@tiptap/extension-superscript";
import TextAlign from "@tiptap/extension-text-align";
import { Color, FontFamily, FontSize, TextStyle } from "@tiptap/extension-text-style";
import Typography from "@tiptap/extension-typography";
import { Placeholder } from "@tiptap/extensions";
import StarterKit from "@tiptap/starter-kit";
import type * as Y from "yjs";
import type { CollabUser } from "./collab-settings.ts";
import { NoteImage } from "./image-node.ts";
import { isKeptLinkHref } from "./link-decision.ts";

export type MathKind = "inline" | "block";

export interface NoteExtensionOptions {
  placeholder: string;
  collaboration: { doc: Y.Doc; provider: HocuspocusProvider; user: CollabUser } | null;
  /** A click on a rendered formula (editable editors only). */
  onMathClick: (latex: string, pos: number, kind: MathKind) => void;
}

export const KATEX_OPTIONS = { throwOnError: false } as const;

/** Every collaborator's caret takes the theme's caret colour; the name is drawn as text. */
function renderCaret(user: Record<string, unknown>): HTMLElement {
  const caret = document.createElement("span");
  caret.className = "collaboration-carets__caret";
  const label = document.createElement("div");
  label.className = "collaboration-carets__label";
  label.textContent = typeof user.name === "string" ? user.name : "";
  caret.append(label);
  return caret;
}

export function noteExtensions({ placeholder, collaboration, onMathClick }: NoteExtensionOptions): AnyExtension[] {
  const extensions: AnyExtension[] = [
    StarterKit.configure({
      // The shared document keeps its own undo history.
      undoRedo: collaboration ? false : undefined,
      link: {
        openOnClick: false,
        autolink: true,
        linkOnPaste: true,
        isAllowedUri: (url) => isKeptLinkHref(url),
        shouldAutoLink: (url) => isKeptLinkHref(/^[a-z][a-z0-9+.-]*:/i.test(url) ? url : `https://${url}`),
        HTMLAttributes: { class: "vt-note-link", target: "_blank", rel: "noopener noreferrer nofollow" },
      },
    }),
    Typography,
    // Pasted text keeps its background colour as a highlight.
    Highlight.extend({
      parseHTML() {
        return [...(this.parent?.() ?? []), { style: "background-color", getAttrs: (value) => (value ? { color: value } : false) }];
      },
    }).configure({ multicolor: true }),
    Subscript,
    Superscript,
    InlineMath.configure({
      katexOptions: { ...KATEX_OPTIONS, displayMode: false },
      onClick: (node, pos) => onMathClick(String(node.attrs.latex ?? ""), pos, "inline"),
    }),
    BlockMath.configure({
      katexOptions: { ...KATEX_OPTIONS, displayMode: true },
      onClick: (node, pos) => onMathClick(String(node.attrs.latex ?? ""), pos, "block"),
    }),
    Color,
    TextStyle,
    FontFamily,
    FontSize,
    TextAlign.configure({ types: ["heading", "paragraph"], alignments: ["left", "center", "right", "justify"] }),
    NoteImage.configure({ allowBase64: true, inline: false }),
    TaskList,
    TaskItem.configure({ nested: true }),
    Placeholder.configure({ placeholder }),
  ];
  if (collaboration) {
    extensions.push(
      Collaboration.configure({ document: collaboration.doc, field: "default" }),
      CollaborationCaret.configure({
        provider: collaboration.provider,
        user: collaboration.user,
        render: renderCaret,
        selectionRender: () => ({ class: "collaboration-carets__selection" }),
      }),
    );
  }
  return extensions;
}
