// Block images stored inside the document (data URLs), with a text alternative that defaults to
// empty, drawn by the notes' own image view.
import Image from "@tiptap/extension-image";
import { ReactNodeViewRenderer } from "@tiptap/react";
import { ImageView, type NoteImageStorage } from "./image-view.tsx";

export type { NoteImageStorage };

export const NoteImage = Image.extend<Parameters<typeof Image.configure>[0] & object, NoteImageStorage>({
  draggable: true,
  addAttributes() {
    return {
      ...this.parent?.(),
      alt: {
        default: "",
        parseHTML: (element) => element.getAttribute("alt") ?? "",
        renderHTML: (attributes) => ({ alt: typeof attributes.alt === "string" ? attributes.alt : "" }),
      },
    };
  },
  addStorage() {
    return { openAltText: null };
  },
  addNodeView() {
    return ReactNodeViewRenderer(ImageView);
  },
});
