// Modules of the PDF libraries that ship no type declarations of their own.
declare module "pdfmake/build/standard-fonts/Courier" {
  const container: { vfs: Record<string, unknown>; fonts: Record<string, Record<string, string>> };
  export default container;
}
declare module "html-to-pdfmake" {
  const htmlToPdfmake: (html: string, options?: Record<string, unknown>) => unknown;
  export default htmlToPdfmake;
}
