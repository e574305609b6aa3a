// The selection toolbar's rules that need no screen: which surfaces count, what kind of
// selection it is, where the toolbar goes, and the texts it copies or adds to the notes.
import { escapeHtml } from "../transcript/build-transcript.ts";
import { definitionList, type Definition } from "./ai-text-tools.ts";

export const SELECTION_SURFACES = ["transcript", "personal-notes", "pro-notes", "document"] as const;
export type SelectionSurface = (typeof SELECTION_SURFACES)[number];

/** Above the selection's top, and kept this far from the container's edges. */
export const TOOLBAR_OFFSET_PX = 44;
export const TOOLBAR_EDGE_PX = 8;
export const HIDE_DELAY_MS = 200;

export const selectionKind = (text: string): "word" | "phrase" => (text.trim().split(/\s+/).length === 1 ? "word" : "phrase");

/** The surface of the nearest ancestor that declares one, or null for none or an unknown one. */
export function surfaceAround(node: Node | null): SelectionSurface | null {
  const element = node instanceof Element ? node : (node?.parentElement ?? null);
  const value = element?.closest("[data-surface]")?.getAttribute("data-surface");
  return (SELECTION_SURFACES as readonly string[]).includes(value ?? "") ? (value as SelectionSurface) : null;
}

export interface Box {
  left: number;
  top: number;
  width: number;
}

/**
 * The toolbar's left and top inside the container: centred 44 px above the selection, then kept
 * 8 px from the container's left, right and top edges.
 */
export function placeToolbar(selection: Box, container: Box, toolbarWidth: number): { left: number; top: number } {
  const centre = selection.left - container.left + selection.width / 2;
  const maxLeft = container.width - toolbarWidth - TOOLBAR_EDGE_PX;
  const left = Math.max(TOOLBAR_EDGE_PX, Math.min(centre - toolbarWidth / 2, maxLeft));
  const top = Math.max(TOOLBAR_EDGE_PX, selection.top - container.top - TOOLBAR_OFFSET_PX);
  return { left, top };
}

/** A text as one paragraph of literal characters. */
export const paragraphHtml = (text: string): string => `<p>${escapeHtml(text)}</p>`;

/** The word class, an empty line, then the definitions numbered from 1. */
export function definitionCopyText(definition: Definition): string {
  const lines = definitionList(definition).map((text, index) => `${index + 1}. ${text}`);
  return [definition.type, "", ...lines].join("\n");
}

/** The word class in bold, then the definitions as a numbered list. */
export function definitionNotesHtml(definition: Definition): string {
  const items = definitionList(definition).map((text) => `<li><p>${escapeHtml(text)}</p></li>`);
  return `<p><strong>${escapeHtml(definition.type)}</strong></p>${items.length > 0 ? `<ol>${items.join("")}</ol>` : ""}`;
}

/** The next button's index for a key inside the toolbar, wrapping; null for other keys. */
export function nextToolbarIndex(key: string, shift: boolean, current: number, count: number): number | null {
  if (count === 0) return null;
  const forward = (key === "Tab" && !shift) || key === "ArrowRight";
  const backward = (key === "Tab" && shift) || key === "ArrowLeft";
  if (!forward && !backward) return null;
  return (current + (forward ? 1 : -1) + count) % count;
}
