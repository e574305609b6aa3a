import "../../i18n/index.ts";
import { act, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { CaptionEditor } from "./caption-editor.tsx";
import { partialLineSource, setPartialLine } from "./session-meta.ts";

describe("the caption editor's partial line from the document", () => {
  it("follows the document's partial line without re-rendering the page that holds the editor", () => {
    const doc = new Y.Doc();
    let pageRenders = 0;
    let changes = 0;
    function Page() {
      pageRenders += 1;
      return <CaptionEditor doc={doc} editable={false} partialSource={partialLineSource(doc)} onPartialChange={() => (changes += 1)} />;
    }
    render(<Page />);
    const rendersBefore = pageRenders;
    const changesBefore = changes;
    const line = () => document.querySelector('[data-slot="caption-partial"]')?.textContent ?? null;

    act(() => setPartialLine(doc, "Good morn"));
    expect(line()).toBe("Good morn");
    act(() => setPartialLine(doc, "Good morning every"));
    expect(screen.getByText("Good morning every")).toBeTruthy();
    // Other facts of the map change nothing on the page.
    act(() => void doc.getMap("sessionMeta").set("captionerLastSeen", "123"));
    act(() => setPartialLine(doc, ""));
    expect(line()).toBeNull();

    expect(pageRenders).toBe(rendersBefore);
    expect(changes - changesBefore).toBe(3);
  });
});

describe("the caption editor's spell checking", () => {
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
