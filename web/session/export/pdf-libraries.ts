// pdfmake with its fonts and html-to-pdfmake, loaded at the first PDF export and kept; a load
// that failed is forgotten so the next export tries again.
import type { TCreatedPdf, TDocumentDefinitions } from "pdfmake/interfaces";

export interface PdfLibraries {
  createPdf(definition: TDocumentDefinitions): TCreatedPdf;
  htmlToPdfmake(html: string, options: Record<string, unknown>): TDocumentDefinitions["content"];
}

function moduleValue<T>(module: unknown): T {
  const value = module as { default?: unknown };
  return (value.default ?? value) as T;
}

async function load(): Promise<PdfLibraries> {
  const [pdfMakeModule, vfsModule, courierModule, htmlModule] = await Promise.all([
    import("pdfmake/build/pdfmake"),
    import("pdfmake/build/vfs_fonts"),
    import("pdfmake/build/standard-fonts/Courier"),
    import("html-to-pdfmake"),
  ]);
  // CommonJS bundles: the module object or its default export, depending on the bundler.
  const pdfMake = moduleValue<typeof import("pdfmake/build/pdfmake")>(pdfMakeModule);
  pdfMake.addVirtualFileSystem(moduleValue(vfsModule));
  pdfMake.addFontContainer(moduleValue(courierModule));
  const htmlToPdfmake = moduleValue(htmlModule);
  return { createPdf: (definition) => pdfMake.createPdf(definition), htmlToPdfmake: htmlToPdfmake as PdfLibraries["htmlToPdfmake"] };
}

let loading: Promise<PdfLibraries> | null = null;
let loader: () => Promise<PdfLibraries> = load;

export function pdfLibraries(): Promise<PdfLibraries> {
  if (!loading) {
    loading = loader();
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

/** Tests: replace the loader (null restores the real one) and forget what was loaded. */
export function setPdfLibraryLoaderForTests(replacement: (() => Promise<PdfLibraries>) | null): void {
  loader = replacement ?? load;
  loading = null;
}
