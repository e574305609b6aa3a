// The toolbar's placement, selection kinds, surfaces, keyboard order and note texts.
import { describe, expect, it } from "vitest";
import { toDefinition } from "./ai-text-tools.ts";
import { definitionCopyText, definitionNotesHtml, nextToolbarIndex, paragraphHtml, placeToolbar, selectionKind, surfaceAround } from "./selection-rules.ts";

describe("selection rules", () => {
  it.each([
    ["mitosis", "word"],
    ["  mitosis \n", "word"],
    ["cell division", "phrase"],
    ["cell\tdivision", "phrase"],
  ])("takes %j as a %s", (text, kind) => {
    expect(selectionKind(text)).toBe(kind);
  });

  it.each([
    // selection box, container box, toolbar width → left, top
    ["centred 44 px above", { left: 300, top: 300, width: 100 }, { left: 100, top: 100, width: 800 }, 200, { left: 150, top: 156 }],
    ["kept 8 px from the left", { left: 105, top: 300, width: 10 }, { left: 100, top: 100, width: 800 }, 200, { left: 8, top: 156 }],
    ["kept 8 px from the right", { left: 880, top: 300, width: 20 }, { left: 100, top: 100, width: 800 }, 200, { left: 592, top: 156 }],
    ["kept 8 px from the top", { left: 300, top: 120, width: 100 }, { left: 100, top: 100, width: 800 }, 200, { left: 150, top: 8 }],
  ])("places the toolbar %s", (_name, selection, container, width, expected) => {
    expect(placeToolbar(selection, container, width)).toEqual(expected);
  });

  it("finds the nearest known surface", () => {
    document.body.innerHTML = `<div data-surface="document"><div data-surface="transcript"><span id="word">a</span></div></div><div data-surface="bookmarks"><p id="mark">b</p></div><p id="none">c</p>`;
    expect(surfaceAround(document.getElementById("word")!.firstChild)).toBe("transcript");
    expect(surfaceAround(document.getElementById("mark"))).toBeNull();
    expect(surfaceAround(document.getElementById("none"))).toBeNull();
    expect(surfaceAround(null)).toBeNull();
  });

  it.each([
    ["Tab", false, 0, 1],
    ["ArrowRight", false, 3, 0],
    ["Tab", true, 0, 3],
    ["ArrowLeft", false, 2, 1],
    ["ArrowDown", false, 2, null],
  ])("moves %s (shift %s) from %i to %s of four", (key, shift, from, to) => {
    expect(nextToolbarIndex(key, shift, from, 4)).toBe(to);
  });

  it("adds text as literal characters and copies a definition in its plain form", () => {
    expect(paragraphHtml(`<i>x</i> & "y" 'z'`)).toBe("<p>&lt;i&gt;x&lt;/i&gt; &amp; &quot;y&quot; &#39;z&#39;</p>");
    const definition = toDefinition({ input: "cell", type: "noun", definitions: { 1: "A unit of life.", 3: "A <small> room." } }, "cell");
    expect(definitionCopyText(definition)).toBe("noun\n\n1. A unit of life.\n2. A <small> room.");
    expect(definitionNotesHtml(definition)).toBe("<p><strong>noun</strong></p><ol><li><p>A unit of life.</p></li><li><p>A &lt;small&gt; room.</p></li></ol>");
    expect(definitionNotesHtml(toDefinition({ type: "verb" }, "run"))).toBe("<p><strong>verb</strong></p>");
  });
});
