import { getDocument, OPS } from "pdfjs-dist/legacy/build/pdf.mjs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { buildPdf, exportPdf, PrintWindowBlockedError } from "./pdf-export.ts";
import { pdfLibraries, setPdfLibraryLoaderForTests } from "./pdf-libraries.ts";
import { sanitiseForPrint } from "./print-document.ts";
import { parseHtml } from "./html-input.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

async function readPdf(blob: Blob) {
  const pdf = await getDocument({ data: new Uint8Array(await blob.arrayBuffer()), isEvalSupported: false }).promise;
  const { info } = await pdf.getMetadata();
  const page = await pdf.getPage(1);
  const text = (await page.getTextContent()).items.map((item) => ("str" in item ? item.str + (item.hasEOL ? " " : "") : "")).join("");
  const operators = await page.getOperatorList();
  const images = operators.fnArray.filter((op) => op === OPS.paintImageXObject || op === OPS.paintInlineImageXObject).length;
  await pdf.destroy();
  return { title: (info as { Title?: string }).Title, text: text.replace(/\s+/g, " ").trim(), images };
}

beforeEach(() => {
  capturedLogs.length = 0;
  setPdfLibraryLoaderForTests(null);
});
afterEach(() => setPdfLibraryLoaderForTests(null));

// The PDF libraries are large: their first load takes seconds on a busy machine.
describe("PDF export in the desktop host", { timeout: 60_000 }, () => {
  it("titles the file with its name and keeps the text in order, formulas as their source", async () => {
    const html = '<h1>Optics</h1><p>Light bends <span data-latex="n_1" data-type="inline-math"></span> here.</p><div data-latex="\\sin\\theta" data-type="block-math"></div><pre>code block</pre><p style="font-family: Wingdings">Last words</p>';
    const { title, text, images } = await readPdf(await buildPdf(html, "Optics notes.pdf"));
    expect(title).toBe("Optics notes.pdf");
    expect(text).toMatch(/^Optics Light bends \$n_1\$ here\. \$\$\\sin\\theta\$\$ code block Last words$/);
    expect(images).toBe(0);
  });

  it("drops images it cannot embed but keeps their captions", async () => {
    const html = `<p>Before</p><img src="https://images.example.test/chart.png" alt="Remote chart"><img src="${PNG}" alt="Embedded dot"><p>After</p>`;
    const { text, images } = await readPdf(await buildPdf(html, "Figures"));
    expect(text).toBe("Before Remote chart Embedded dot After");
    expect(images).toBe(1);
    expect(messagesAt("warn")).toEqual(["Stripped 1 non-embeddable image(s) from PDF export"]);
  });

  it("loads the libraries again after a failed load", async () => {
    const real = await pdfLibraries();
    const loader = vi.fn().mockRejectedValueOnce(new Error("chunk failed")).mockResolvedValue(real);
    setPdfLibraryLoaderForTests(loader);
    await expect(buildPdf("<p>x</p>", "x")).rejects.toThrow("chunk failed");
    await expect(buildPdf("<p>x</p>", "x")).resolves.toBeInstanceOf(Blob);
    expect(loader).toHaveBeenCalledTimes(2);
  });
});

describe("PDF export in a browser (print)", () => {
  function fakeWindow() {
    const frame = document.implementation.createHTMLDocument("");
    const target = {
      document: { open: vi.fn(), close: vi.fn(), write: vi.fn((markup: string) => (frame.documentElement.innerHTML = markup)), title: "", readyState: "complete" },
      focus: vi.fn(),
      print: vi.fn(),
      close: vi.fn(),
      addEventListener: vi.fn(),
    };
    return { target, frame };
  }

  it("writes a sanitised body, sets the title as text, then prints and closes", async () => {
    const { target, frame } = fakeWindow();
    vi.spyOn(window, "open").mockReturnValue(target as unknown as Window);
    const title = "</title><script>steal()</script>";
    await exportPdf('<p onclick="steal()">Hi <a href=" java\tscript:steal()">x</a></p><script>steal()</script><iframe src="x"></iframe><object></object><embed><img src="data:image/png;base64,AA==" alt="dot" onerror="steal()">', title);
    const written = target.document.write.mock.calls[0]![0] as string;
    expect(written).not.toContain("steal()</script>");
    expect(written).not.toMatch(/onclick|onerror|javascript|<iframe|<object|<embed/i);
    expect(frame.querySelector("figcaption")?.textContent).toBe("dot");
    expect(target.document.title).toBe(title);
    expect(target.print).toHaveBeenCalledOnce();
    expect(target.close).toHaveBeenCalledOnce();
  });

  it("renders formulas with KaTeX that trusts nothing", async () => {
    const { target } = fakeWindow();
    vi.spyOn(window, "open").mockReturnValue(target as unknown as Window);
    await exportPdf('<p><span data-latex="\\href{javascript:alert(1)}{x}" data-type="inline-math"></span><span data-latex="a^2" data-type="inline-math"></span></p>', "Maths");
    const written = target.document.write.mock.calls[0]![0] as string;
    expect(written).toContain('class="katex"');
    // Untrusted \href stays an error text, never a link.
    expect(written).not.toMatch(/<a\s|href="/);
  });

  it("fails when the print window is blocked", async () => {
    vi.spyOn(window, "open").mockReturnValue(null);
    await expect(exportPdf("<p>x</p>", "x")).rejects.toBeInstanceOf(PrintWindowBlockedError);
  });

  it("keeps what is harmless when sanitising", () => {
    const body = parseHtml('<p style="color: red" class="c"><a href="https://example.test">link</a><img src="data:image/png;base64,AA==" alt="a"></p>').body;
    expect(sanitiseForPrint(body)).toBe('<p style="color: red" class="c"><a href="https://example.test">link</a><img src="data:image/png;base64,AA==" alt="a"></p>');
  });
});
