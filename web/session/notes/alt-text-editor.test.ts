import { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import { listImages, saveAltTexts, startIndex } from "./alt-text-editor.tsx";
import { noteExtensions } from "./extensions.ts";

const PNG = (n: number) => `data:image/png;base64,${btoa(`image-${n}`)}`;
const editors: Editor[] = [];
function editorWith(html: string) {
  const editor = new Editor({
    element: document.createElement("div"),
    extensions: noteExtensions({ placeholder: "", collaboration: null, onMathClick: () => {} }),
    content: html,
  });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
});

describe("image descriptions", () => {
  it("starts at the given image, else the first without text, else the first", () => {
    const images = [
      { src: "a", alt: "has text", pos: 0 },
      { src: "b", alt: " ", pos: 2 },
      { src: "c", alt: "", pos: 4 },
    ];
    expect(startIndex(images, 4)).toBe(2);
    expect(startIndex(images, null)).toBe(1);
    expect(startIndex(images, 99)).toBe(1);
    expect(startIndex(images.slice(0, 1), null)).toBe(0);
  });

  it("writes texts back by order, only where the image is still the one described", () => {
    const editor = editorWith(`<img src="${PNG(1)}"><p>between</p><img src="${PNG(2)}" alt="old"><img src="${PNG(3)}">`);
    const described = listImages(editor.state.doc);
    expect(described.map((image) => image.alt)).toEqual(["", "old", ""]);

    // A collaborator replaces the second image while the dialog is open.
    const second = described[1]!;
    editor.view.dispatch(editor.state.tr.setNodeMarkup(second.pos, undefined, { src: PNG(9), alt: "old" }));
    saveAltTexts(editor, described, ["first", "new text", "third"]);
    expect(listImages(editor.state.doc).map((image) => [image.src, image.alt])).toEqual([
      [PNG(1), "first"],
      [PNG(9), "old"],
      [PNG(3), "third"],
    ]);
  });
});
