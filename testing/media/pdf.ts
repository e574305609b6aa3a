// A minimal PDF writer for test documents: one text line per page (and optionally a web link
// under it), a correct cross-reference table, and a deliberately broken variant.

/** A page's text, and the address of a link drawn under it. */
export type PdfPage = string | { text: string; link: string };

const LINK_RECT = "[72 640 400 670]";

function page(contentId: number, fontId: number, parentId: number, annotId: number | null): string {
  const annots = annotId === null ? "" : ` /Annots [${annotId} 0 R]`;
  return `<< /Type /Page /Parent ${parentId} 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 ${fontId} 0 R >> >> /Contents ${contentId} 0 R${annots} >>`;
}

const literal = (text: string) => `(${text.replace(/[\\()]/g, (char) => `\\${char}`)})`;

function stream(text: string, link: string | null): string {
  const lines = [`BT /F1 24 Tf 72 700 Td ${literal(text)} Tj ET`];
  if (link !== null) lines.push(`BT /F1 14 Tf 72 650 Td ${literal(link)} Tj ET`);
  const body = lines.join("\n");
  return `<< /Length ${Buffer.byteLength(body, "latin1")} >>\nstream\n${body}\nendstream`;
}

/** A valid PDF with one page per entry, each showing its text (and its link). */
export function makePdf(pages: readonly PdfPage[]): Buffer {
  // Objects: 1 catalog, 2 pages, 3 font, then a page, its content and its link per entry.
  const objects: string[] = [];
  const kids: number[] = [];
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  pages.forEach((entry, index) => {
    const { text, link } = typeof entry === "string" ? { text: entry, link: null } : entry;
    const pageId = 4 + index * 3;
    kids.push(pageId);
    objects[pageId] = page(pageId + 1, 3, 2, link === null ? null : pageId + 2);
    objects[pageId + 1] = stream(text, link);
    objects[pageId + 2] = link === null ? "null" : `<< /Type /Annot /Subtype /Link /Rect ${LINK_RECT} /Border [0 0 0] /A << /S /URI /URI ${literal(link)} >> >>`;
  });
  objects[2] = `<< /Type /Pages /Kids [${kids.map((id) => `${id} 0 R`).join(" ")}] /Count ${kids.length} >>`;

  let out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  const offsets: number[] = [];
  for (let id = 1; id < objects.length; id += 1) {
    offsets[id] = Buffer.byteLength(out, "latin1");
    out += `${id} 0 obj\n${objects[id]}\nendobj\n`;
  }
  const xref = Buffer.byteLength(out, "latin1");
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; id += 1) out += `${String(offsets[id]).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

/** A file that starts like a PDF but is cut off inside its first page and has no trailer. */
export function makeBrokenPdf(): Buffer {
  const whole = makePdf(["Broken"]);
  return whole.subarray(0, Math.floor(whole.length / 2));
}
