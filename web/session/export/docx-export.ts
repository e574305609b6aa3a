// Editor HTML as a DOCX document: block elements become paragraphs, inline formatting becomes
// runs; embedded images are kept, images by URL become a visible placeholder.
import {
  AlignmentType,
  BorderStyle,
  Document,
  ExternalHyperlink,
  HeadingLevel,
  ImageRun,
  LevelFormat,
  Packer,
  Paragraph,
  ShadingType,
  TextRun,
  type IRunOptions,
  type ParagraphChild,
} from "docx";
import { createLogger } from "../../app/core/logger.ts";
import { docxColour } from "./docx-colour.ts";
import { withExtension } from "./file-name.ts";
import { parseHtml } from "./html-input.ts";
import { saveBlob } from "./save-file.ts";

const log = createLogger("ExportNotes");

export const NUMBERING_REFERENCE = "default-numbering";
const MONO = "Courier New";
const LINK_COLOUR = "8F4D77";

type Format = {
  bold?: boolean;
  italics?: boolean;
  underline?: boolean;
  strike?: boolean;
  superScript?: boolean;
  subScript?: boolean;
  font?: string;
  color?: string;
  shading?: string;
  size?: number;
  link?: string;
};

const HEADINGS: Record<string, (typeof HeadingLevel)[keyof typeof HeadingLevel]> = {
  h1: HeadingLevel.HEADING_1,
  h2: HeadingLevel.HEADING_2,
  h3: HeadingLevel.HEADING_3,
  h4: HeadingLevel.HEADING_4,
  h5: HeadingLevel.HEADING_4,
  h6: HeadingLevel.HEADING_4,
};
const CONTAINERS = new Set(["div", "span", "section", "article", "main", "body"]);

const solid = (colour: string) => ({ type: ShadingType.SOLID, color: colour, fill: colour });

function styleOf(element: Element): Map<string, string> {
  const entries = new Map<string, string>();
  for (const declaration of (element.getAttribute("style") ?? "").split(";")) {
    const colon = declaration.indexOf(":");
    if (colon > 0) entries.set(declaration.slice(0, colon).trim().toLowerCase(), declaration.slice(colon + 1).trim());
  }
  return entries;
}

function formatOf(element: Element, inherited: Format): Format {
  const format = { ...inherited };
  switch (element.tagName.toLowerCase()) {
    case "strong":
    case "b":
      format.bold = true;
      break;
    case "em":
    case "i":
      format.italics = true;
      break;
    case "u":
      format.underline = true;
      break;
    case "s":
    case "del":
    case "strike":
      format.strike = true;
      break;
    case "sup":
      format.superScript = true;
      break;
    case "sub":
      format.subScript = true;
      break;
    case "code":
      format.font = MONO;
      break;
    case "a":
      format.link = element.getAttribute("href") ?? "";
      format.color = LINK_COLOUR;
      format.underline = true;
      break;
  }
  const style = styleOf(element);
  const colour = style.get("color");
  if (colour) format.color = docxColour(colour);
  const background = style.get("background-color");
  if (background) format.shading = docxColour(background);
  const size = /\d+/.exec(style.get("font-size") ?? "")?.[0];
  if (size) format.size = Number(size) * 2;
  const family = style.get("font-family")?.split(",")[0]?.replace(/["']/g, "").trim();
  if (family) format.font = family;
  if (element.tagName.toLowerCase() === "mark" && (element.hasAttribute("data-color") || element.hasAttribute("style"))) format.shading = "FFFF00";
  return format;
}

function textRun(text: string, format: Format, extra: IRunOptions = {}): TextRun {
  return new TextRun({
    text,
    bold: format.bold,
    italics: format.italics,
    underline: format.underline ? {} : undefined,
    strike: format.strike,
    superScript: format.superScript,
    subScript: format.subScript,
    font: format.font,
    color: format.color,
    size: format.size,
    shading: format.shading ? solid(format.shading) : undefined,
    style: format.link !== undefined ? "Hyperlink" : undefined,
    ...extra,
  });
}

const latexText = (element: Element, block: boolean) => {
  const source = element.getAttribute("data-latex") ?? "";
  return block ? `$$${source}$$` : `$${source}$`;
};

function decodeBase64(source: string): Uint8Array | null {
  try {
    const binary = atob(source.slice(source.indexOf(",") + 1));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return bytes;
  } catch (error) {
    log.warn("Failed to decode image for DOCX export", error);
    return null;
  }
}

/** The picture, or a placeholder run when it cannot be embedded; null for an image without a source. */
function imageRun(image: Element): { run: ParagraphChild; embedded: boolean; alt: string } | null {
  const source = image.getAttribute("src");
  if (!source) return null;
  const alt = (image.getAttribute("alt") ?? "").trim();
  const bytes = source.startsWith("data:image") ? decodeBase64(source) : null;
  if (bytes) {
    const run = new ImageRun({
      type: source.includes("png") ? "png" : "jpg",
      data: bytes,
      transformation: { width: 400, height: 300 },
      ...(alt ? { altText: { name: alt, description: alt, title: alt } } : {}),
    });
    return { run, embedded: true, alt };
  }
  log.warn("DOCX export cannot embed an image referenced by URL");
  return { run: new TextRun({ text: alt ? `[Image: ${alt}]` : "[Image]", italics: true, color: "999999" }), embedded: false, alt };
}

function runs(node: Node, format: Format): ParagraphChild[] {
  if (node.nodeType === Node.TEXT_NODE) {
    const text = node.textContent ?? "";
    return text === "" ? [] : [textRun(text, format)];
  }
  if (node.nodeType !== Node.ELEMENT_NODE) return [];
  const element = node as Element;
  const tag = element.tagName.toLowerCase();
  if (element.hasAttribute("data-latex")) return [textRun(latexText(element, false), format)];
  if (tag === "br") return [new TextRun({ break: 1 })];
  if (tag === "img") {
    const image = imageRun(element);
    return image ? [image.run] : [];
  }
  const inner = formatOf(element, format);
  const children = [...element.childNodes].flatMap((child) => runs(child, inner));
  if (tag === "a" && inner.link) return [new ExternalHyperlink({ link: inner.link, children })];
  return children;
}

/** A block's runs: its own style (a paragraph's font size) applies to them too. */
const childRuns = (element: Element) => runs(element, {});

const ALIGNMENTS = [
  ["text-align: center", AlignmentType.CENTER],
  ["text-align: right", AlignmentType.RIGHT],
  ["text-align: justify", AlignmentType.JUSTIFIED],
] as const;

function alignmentOf(element: Element) {
  const style = (element.getAttribute("style") ?? "").toLowerCase().replace(/\s*:\s*/g, ": ");
  return ALIGNMENTS.find(([text]) => style.includes(text))?.[1];
}

const QUOTE = { indent: { left: 720 }, border: { left: { style: BorderStyle.SINGLE, size: 6, color: "999999", space: 8 } } };

function blocks(node: Node): Paragraph[] {
  if (node.nodeType === Node.TEXT_NODE) {
    const text = (node.textContent ?? "").trim();
    return text ? [new Paragraph({ children: [new TextRun(text)] })] : [];
  }
  if (node.nodeType !== Node.ELEMENT_NODE) return [];
  const element = node as Element;
  const tag = element.tagName.toLowerCase();
  if (element.hasAttribute("data-latex")) {
    const block = element.getAttribute("data-type") === "block-math";
    return [new Paragraph({ children: [new TextRun(latexText(element, block))], alignment: block ? AlignmentType.CENTER : undefined })];
  }
  const heading = HEADINGS[tag];
  if (heading) return [new Paragraph({ heading, children: childRuns(element) })];
  const items = () => [...element.children];
  switch (tag) {
    case "p":
      return [new Paragraph({ children: childRuns(element), alignment: alignmentOf(element) })];
    case "blockquote":
      return [...element.childNodes].flatMap((child) => {
        if (child.nodeType === Node.ELEMENT_NODE) return [new Paragraph({ ...QUOTE, children: childRuns(child as Element) })];
        const text = child.nodeType === Node.TEXT_NODE ? (child.textContent ?? "").trim() : "";
        return text ? [new Paragraph({ ...QUOTE, children: [new TextRun({ text, italics: true, color: "666666" })] })] : [];
      });
    case "ul":
      return items().map((item) => new Paragraph({ bullet: { level: 0 }, children: childRuns(item) }));
    case "ol":
      return items().map((item) => new Paragraph({ numbering: { reference: NUMBERING_REFERENCE, level: 0 }, children: childRuns(item) }));
    case "pre": {
      const lines = (element.textContent ?? "").split("\n");
      return [
        new Paragraph({
          shading: solid("F4F4F4"),
          children: lines.map((line, index) => new TextRun({ text: line, font: MONO, size: 20, break: index > 0 ? 1 : undefined })),
        }),
      ];
    }
    case "hr":
      return [new Paragraph({ border: { bottom: { style: BorderStyle.SINGLE, size: 1, color: "CCCCCC", space: 1 } } })];
    case "br":
      return [new Paragraph({})];
    case "img": {
      const image = imageRun(element);
      if (!image) return [];
      const picture = new Paragraph({ children: [image.run] });
      if (!image.embedded || !image.alt) return [picture];
      return [picture, new Paragraph({ children: [new TextRun({ text: `[Alt text]: ${image.alt}`, italics: true, color: "666666" })] })];
    }
  }
  if (CONTAINERS.has(tag)) return [...element.childNodes].flatMap(blocks);
  return element.childNodes.length > 0 ? [new Paragraph({ children: childRuns(element) })] : [];
}

/** The DOCX file of the HTML. */
export async function buildDocx(html: string): Promise<Blob> {
  const body = parseHtml(html).body;
  const paragraphs = [...body.childNodes].flatMap(blocks);
  const document = new Document({
    styles: { default: { document: { run: { font: "Calibri", size: 24 }, paragraph: { spacing: { after: 120 } } } } },
    numbering: {
      config: [{ reference: NUMBERING_REFERENCE, levels: [{ level: 0, format: LevelFormat.DECIMAL, text: "%1.", alignment: AlignmentType.START, style: { paragraph: { indent: { left: 720, hanging: 360 } } } }] }],
    },
    sections: [{ children: paragraphs.length > 0 ? paragraphs : [new Paragraph({ children: [new TextRun("(No content)")] })] }],
  });
  return Packer.toBlob(document);
}

export async function exportDocx(html: string, fileName: string): Promise<void> {
  await saveBlob(await buildDocx(html), withExtension(fileName, ".docx"));
}
