// Editor HTML as a PDF: built with pdfmake in the desktop host, printed by the browser elsewhere.
import type { TDocumentDefinitions } from "pdfmake/interfaces";
import { createLogger } from "../../app/core/logger.ts";
import { hasDesktopHost } from "../../app/desktop/index.ts";
import { withExtension } from "./file-name.ts";
import { parseHtml } from "./html-input.ts";
import { pdfLibraries } from "./pdf-libraries.ts";
import { PRINT_STYLESHEET, sanitiseForPrint } from "./print-document.ts";
import { saveBlob } from "./save-file.ts";

const log = createLogger("ExportPdf");

const EMBEDDABLE_IMAGE = /^data:image\/(png|jpeg|jpg)/i;

const PDF_TAG_STYLES = {
  h1: { fontSize: 20, bold: true, margin: [0, 0, 0, 6] },
  h2: { fontSize: 16, bold: true, margin: [0, 0, 0, 5] },
  h3: { fontSize: 13, bold: true, margin: [0, 0, 0, 4] },
  blockquote: { italics: true, color: "#666666", margin: [10, 0, 0, 0] },
  code: { font: "Courier", background: "#F4F4F4" },
  pre: { font: "Courier", background: "#F4F4F4", margin: [0, 4, 0, 4] },
  a: { color: "#8F4D77" },
  figcaption: { fontSize: 9, italics: true, color: "#666666", margin: [0, 0, 0, 6] },
};

/** Formulas as their source between "$$" (block) or "$" (inline). */
function mathsAsText(document: Document): void {
  for (const element of document.body.querySelectorAll("[data-latex]")) {
    const source = element.getAttribute("data-latex") ?? "";
    element.textContent = element.getAttribute("data-type") === "block-math" ? `$$${source}$$` : `$${source}$`;
  }
}

/** Every image with a description gets a figure with that description as its caption. */
function captionImages(document: Document): void {
  for (const image of [...document.body.querySelectorAll("img")]) {
    const alt = (image.getAttribute("alt") ?? "").trim();
    if (!alt) continue;
    const figure = document.createElement("figure");
    figure.setAttribute("style", "margin: 0 0 8pt 0");
    const caption = document.createElement("figcaption");
    caption.setAttribute("style", "font-size: 9pt; color: #666666; font-style: italic; margin-top: 3px");
    caption.textContent = alt;
    image.replaceWith(figure);
    figure.append(image, caption);
  }
}

/** The pdfmake definition of the HTML, titled with the file name. */
export async function buildPdfDefinition(html: string, fileName: string): Promise<TDocumentDefinitions> {
  const document = parseHtml(html);
  mathsAsText(document);
  captionImages(document);
  const libraries = await pdfLibraries();
  const remote = [...document.body.querySelectorAll("img")].filter((image) => !EMBEDDABLE_IMAGE.test(image.getAttribute("src") ?? ""));
  for (const image of remote) image.remove();
  if (remote.length > 0) log.warn(`Stripped ${remote.length} non-embeddable image(s) from PDF export`);
  const content = libraries.htmlToPdfmake(document.body.innerHTML, { window, defaultStyles: PDF_TAG_STYLES, ignoreStyles: ["font-family"] });
  return {
    info: { title: fileName },
    content,
    defaultStyle: { font: "Roboto", fontSize: 11, lineHeight: 1.4, color: "#333333" },
  };
}

export async function buildPdf(html: string, fileName: string): Promise<Blob> {
  const definition = await buildPdfDefinition(html, fileName);
  return (await pdfLibraries()).createPdf(definition).getBlob();
}

/** The print window could not be opened (a pop-up blocker). */
export class PrintWindowBlockedError extends Error {
  constructor() {
    super("The print window was blocked");
    this.name = "PrintWindowBlockedError";
  }
}

async function renderMaths(document: Document): Promise<string | null> {
  const formulas = [...document.body.querySelectorAll("[data-latex]")];
  if (formulas.length === 0) return null;
  const [{ default: katex }, { default: stylesheet }] = await Promise.all([import("katex"), import("katex/dist/katex.min.css?inline")]);
  for (const element of formulas) {
    const source = element.getAttribute("data-latex") ?? "";
    const block = element.getAttribute("data-type") === "block-math";
    try {
      // Untrusted source: no \href, \includegraphics or raw HTML commands.
      element.innerHTML = katex.renderToString(source, { displayMode: block, throwOnError: false, trust: false });
    } catch (error) {
      log.warn("Failed to render math for PDF export", error);
      element.textContent = block ? `$$${source}$$` : `$${source}$`;
    }
  }
  return stylesheet;
}

async function printPdf(html: string, fileName: string): Promise<void> {
  const target = window.open("", "_blank");
  if (!target) throw new PrintWindowBlockedError();
  const document = parseHtml(html);
  let mathStyles: string | null = null;
  try {
    mathStyles = await renderMaths(document);
  } catch (error) {
    log.warn("Failed to render math for PDF export", error);
    mathsAsText(document);
  }
  captionImages(document);
  const body = sanitiseForPrint(document.body);
  const styles = PRINT_STYLESHEET + (mathStyles ?? "");
  target.document.open();
  target.document.write(`<!DOCTYPE html><html><head><meta charset="utf-8"><title></title><style>${styles.replace(/<\/style/gi, "<\\/style")}</style></head><body>${body}</body></html>`);
  target.document.close();
  // Set as text, never written as markup: a title can hold anything.
  target.document.title = fileName;
  const print = () => {
    target.focus();
    target.print();
    target.close();
  };
  if (target.document.readyState === "complete") print();
  else target.addEventListener("load", print, { once: true });
}

/** Saves a PDF (desktop host) or opens the browser's print dialog. */
export async function exportPdf(html: string, fileName: string): Promise<void> {
  if (!hasDesktopHost()) return printPdf(html, fileName);
  await saveBlob(await buildPdf(html, fileName), withExtension(fileName, ".pdf"));
}
