// The caption editor's spell checking follows whether it is editable.
import { render, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import "../../i18n/index.ts";
import { CaptionEditor } from "./caption-editor.tsx";

describe("CaptionEditor", () => {
  it("turns spell checking and editing on and off with the editable flag", async () => {
    const doc = new Y.Doc();
    const { container, rerender } = render(<CaptionEditor doc={doc} editable />);
    const content = () => container.querySelector(".vt-caption-content");
    await waitFor(() => expect(content()?.getAttribute("spellcheck")).toBe("true"));
    rerender(<CaptionEditor doc={doc} editable={false} />);
    await waitFor(() => expect(content()?.getAttribute("spellcheck")).toBe("false"));
    expect(content()?.getAttribute("contenteditable")).toBe("false");
  });
});
