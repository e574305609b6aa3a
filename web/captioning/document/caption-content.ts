// Whether a caption document holds anything worth keeping.
import * as Y from "yjs";

function hasContent(node: Y.XmlElement | Y.XmlText | Y.XmlHook): boolean {
  if (node instanceof Y.XmlText) {
    return (node.toDelta() as { insert: unknown }[]).some((part) => typeof part.insert !== "string" || part.insert.trim() !== "");
  }
  if (!(node instanceof Y.XmlElement)) return true;
  if (node.nodeName !== "paragraph") return true;
  return node.toArray().some(hasContent);
}

/** True for any element other than a paragraph, a paragraph with content, or non-blank text. */
export function hasCaptionContent(fragment: Y.XmlFragment): boolean {
  return fragment.toArray().some(hasContent);
}
