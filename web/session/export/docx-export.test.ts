import { DOMParser as XmlParser } from "@xmldom/xmldom";
import JSZip from "jszip";
import mammoth from "mammoth";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { docxColour } from "./docx-colour.ts";
import { buildDocx } from "./docx-export.ts";
import { hasExportableContent } from "./html-input.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));

// A 1×1 transparent PNG.
const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// A namespace-aware XML parser (the test DOM's own is not).
const parseXml = (text: string) => new XmlParser().parseFromString(text, "application/xml") as unknown as Document;

interface ReadBack {
  zip: JSZip;
  document: Document;
  styles: Document;
  text: string;
}

async function readBack(html: string): Promise<ReadBack> {
  const bytes = await (await buildDocx(html)).arrayBuffer();
  const zip = await JSZip.loadAsync(bytes);
  const xml = async (path: string) => parseXml(await zip.file(path)!.async("string"));
  const { value: text } = await mammoth.extractRawText({ buffer: Buffer.from(bytes) });
  return { zip, document: await xml("word/document.xml"), styles: await xml("word/styles.xml"), text };
}

const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const all = (node: Document | Element, name: string): Element[] => {
  const list = node.getElementsByTagNameNS(W, name);
  return Array.from({ length: list.length }, (_, index) => list.item(index)!);
};
const attr = (element: Element | undefined, name: string) => (element?.hasAttributeNS(W, name) ? element.getAttributeNS(W, name) : null);
/** The paragraphs whose text contains the words. */
const paragraphWith = (doc: Document, words: string) => all(doc, "p").find((p) => all(p, "t").map((t) => t.textContent).join("").includes(words));
const child = (element: Element | undefined, ...path: string[]) => path.reduce<Element | undefined>((at, name) => (at ? all(at, name)[0] : undefined), element);
const parentName = (element: Element) => (element.parentNode as Element | null)?.localName;

beforeEach(() => {
  capturedLogs.length = 0;
});
afterEach(() => {
  capturedLogs.length = 0;
});

describe("DOCX export", { timeout: 30_000 }, () => {
  it("sets the defaults and turns block elements into the right paragraphs", async () => {
    const { document, styles, text, zip } = await readBack(
      [
        '<p style="text-align: right; font-size: 18pt">Right side</p>',
        "<h5>Small heading</h5>",
        "<blockquote><p>Quoted words</p>loose quote</blockquote>",
        "<pre>line one\nline two</pre>",
        "<ol><li><p>first item</p></li><li><p>second item</p></li></ol>",
        "<ul><li><p>bullet item</p></li></ul>",
        "<hr>",
      ].join(""),
    );
    // Calibri 12 pt with 6 pt after each paragraph.
    const defaults = child(styles.documentElement, "docDefaults");
    expect(attr(child(defaults, "rPrDefault", "rFonts"), "ascii")).toBe("Calibri");
    expect(attr(child(defaults, "rPrDefault", "sz"), "val")).toBe("24");
    expect(attr(child(defaults, "pPrDefault", "spacing"), "after")).toBe("120");

    const right = paragraphWith(document, "Right side")!;
    expect(attr(child(right, "pPr", "jc"), "val")).toBe("right");
    expect(attr(child(right, "r", "rPr", "sz"), "val")).toBe("36");

    expect(attr(child(paragraphWith(document, "Small heading"), "pPr", "pStyle"), "val")).toBe("Heading4");
    const headingStyle = all(styles, "style").find((style) => attr(style, "styleId") === "Heading4");
    expect(attr(child(headingStyle, "name"), "val")).toBe("Heading 4");

    for (const words of ["Quoted words", "loose quote"]) {
      const quote = paragraphWith(document, words)!;
      expect(attr(child(quote, "pPr", "ind"), "left")).toBe("720");
      const border = child(quote, "pPr", "pBdr", "left");
      expect([attr(border, "val"), attr(border, "sz"), attr(border, "color"), attr(border, "space")]).toEqual(["single", "6", "999999", "8"]);
    }
    const loose = child(paragraphWith(document, "loose quote"), "r", "rPr");
    expect(child(loose, "i")).toBeDefined();
    expect(attr(child(loose, "color"), "val")).toBe("666666");

    const pre = paragraphWith(document, "line one")!;
    expect(attr(child(pre, "pPr", "shd"), "val")).toBe("solid");
    expect(attr(child(pre, "pPr", "shd"), "color")).toBe("F4F4F4");
    const preRuns = all(pre, "r");
    expect(preRuns.map((run) => attr(child(run, "rPr", "rFonts"), "ascii"))).toEqual(["Courier New", "Courier New"]);
    expect(preRuns.map((run) => attr(child(run, "rPr", "sz"), "val"))).toEqual(["20", "20"]);
    expect(child(preRuns[1], "br")).toBeDefined();

    // Both items of the ordered list use the one numbering defined as "default-numbering".
    const numbering = parseXml(await zip.file("word/numbering.xml")!.async("string"));
    const numIds = ["first item", "second item"].map((words) => attr(child(paragraphWith(document, words), "pPr", "numPr", "numId"), "val"));
    expect(numIds[0]).not.toBeNull();
    expect(numIds[1]).toBe(numIds[0]);
    const num = all(numbering, "num").find((n) => attr(n, "numId") === numIds[0])!;
    const abstract = all(numbering, "abstractNum").find((a) => attr(a, "abstractNumId") === attr(child(num, "abstractNumId"), "val"))!;
    expect(attr(child(abstract, "lvl", "numFmt"), "val")).toBe("decimal");
    expect(numIds).not.toContain(attr(child(paragraphWith(document, "bullet item"), "pPr", "numPr", "numId"), "val"));

    const rule = all(document, "p").find((p) => child(p, "pPr", "pBdr", "bottom"));
    expect([attr(child(rule, "pPr", "pBdr", "bottom"), "sz"), attr(child(rule, "pPr", "pBdr", "bottom"), "color")]).toEqual(["1", "CCCCCC"]);

    expect(text).toContain("Right side");
    expect(text).toMatch(/line one\s*line two/);
  });

  it("formats runs from tags and styles, with colours as DOCX needs them", async () => {
    const { document, text } = await readBack(
      "<p>" +
        '<mark data-color="#00ff00" style="background-color: #00ff00">marked</mark>' +
        '<span style="color: var(--color-primary)">themed</span>' +
        '<span style="background-color: #12ab34">shaded</span>' +
        '<span style="color: #abc">short hex</span>' +
        '<span style="color: rgba(255, 0, 128, 0.5)">rgba</span>' +
        '<span style="font-family: \'Georgia\', serif">family</span>' +
        "<strong><em>bold italic</em></strong><sup>up</sup><code>mono</code>" +
        '<a href="https://example.test/x">a link</a>' +
        '<span data-latex="x^2" data-type="inline-math">ignored</span>' +
        "</p>",
    );
    const run = (words: string) => all(document, "r").find((r) => child(r, "t")?.textContent === words)!;
    const props = (words: string) => child(run(words), "rPr");
    expect(attr(child(props("marked"), "shd"), "fill")).toBe("FFFF00");
    expect(attr(child(props("themed"), "color"), "val")).toBe("000000");
    expect(attr(child(props("shaded"), "shd"), "fill")).toBe("12AB34");
    expect(child(props("shaded"), "color")).toBeUndefined();
    expect(attr(child(props("short hex"), "color"), "val")).toBe("AABBCC");
    expect(attr(child(props("rgba"), "color"), "val")).toBe("FF0080");
    expect(attr(child(props("family"), "rFonts"), "ascii")).toBe("Georgia");
    expect(child(props("bold italic"), "b")).toBeDefined();
    expect(child(props("bold italic"), "i")).toBeDefined();
    expect(attr(child(props("up"), "vertAlign"), "val")).toBe("superscript");
    expect(attr(child(props("mono"), "rFonts"), "ascii")).toBe("Courier New");
    const link = props("a link");
    expect(attr(child(link, "rStyle"), "val")).toBe("Hyperlink");
    expect(attr(child(link, "color"), "val")).toBe("8F4D77");
    expect(parentName(run("a link"))).toBe("hyperlink");
    expect(text).toContain("$x^2$");
    expect(text).not.toContain("ignored");
  });

  it("embeds data images with their description and replaces images by URL with a note", async () => {
    const { document, zip, text } = await readBack(
      `<img src="${PNG}" alt="A dot"><img src="https://images.example.test/remote.png" alt=" Remote chart "><img src="data:image/png;base64,%%%" alt="broken"><img alt="no source">`,
    );
    const media = Object.keys(zip.files).filter((path) => path.startsWith("word/media/"));
    expect(media).toHaveLength(1);
    expect(await zip.file(media[0]!)!.async("base64")).toBe(PNG.split(",")[1]);
    const docPr = document.getElementsByTagNameNS("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "docPr");
    expect(Array.from({ length: docPr.length }, (_, index) => docPr.item(index)!.getAttribute("descr"))).toEqual(["A dot"]);
    const placeholder = all(document, "r").find((r) => child(r, "t")?.textContent === "[Image: Remote chart]")!;
    expect(child(child(placeholder, "rPr"), "i")).toBeDefined();
    expect(attr(child(placeholder, "rPr", "color"), "val")).toBe("999999");
    expect(text.split("\n").filter(Boolean)).toEqual(["[Alt text]: A dot", "[Image: Remote chart]", "[Image: broken]"]);
    expect(messagesAt("warn")).toEqual([
      "DOCX export cannot embed an image referenced by URL",
      "Failed to decode image for DOCX export",
      "DOCX export cannot embed an image referenced by URL",
    ]);
  });

  it("writes (No content) for an empty document and block maths centred", async () => {
    expect((await readBack("")).text.trim()).toBe("(No content)");
    const { document, text } = await readBack('<div data-latex="E=mc^2" data-type="block-math"></div>');
    expect(text.trim()).toBe("$$E=mc^2$$");
    expect(attr(child(paragraphWith(document, "$$E=mc^2$$"), "pPr", "jc"), "val")).toBe("center");
  });

  it("reads the HTML inertly: an image's error handler never runs", async () => {
    const ran = vi.fn();
    (window as unknown as { __ran: () => void }).__ran = ran;
    await buildDocx('<img src="x" onerror="window.__ran()" alt="x">');
    expect(hasExportableContent('<img src="y" onerror="window.__ran()">')).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(ran).not.toHaveBeenCalled();
  });
});

describe("docxColour", () => {
  it.each([
    ["#1a2B3c", "1A2B3C"],
    ["#abc", "AABBCC"],
    ["#abcd", "AABBCC"],
    ["#11223344", "112233"],
    ["#12345", "000000"],
    ["rgb(0, 128, 255)", "0080FF"],
    ["rgba(300, 0, 16, 0.2)", "FF0010"],
    ["Grey", "808080"],
    ["brown", "A52A2A"],
    ["var(--color-text)", "000000"],
    ["hsl(0 100% 50%)", "000000"],
  ])("%s gives %s", (value, expected) => {
    expect(docxColour(value)).toBe(expected);
  });
});

describe("hasExportableContent", () => {
  it.each([
    ["", false],
    ["<p></p>", false],
    ["<p>&nbsp; &nbsp;</p>", false],
    ["<p>a</p>", true],
    ["<hr>", true],
    ["<table><tr><td></td></tr></table>", true],
    ['<img src="data:image/png;base64,AA==">', true],
  ])("%j → %s", (html, expected) => {
    expect(hasExportableContent(html)).toBe(expected);
  });
});
