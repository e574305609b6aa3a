// Slide documents of the record page's slides panel.

/** Converted to PDF by the server. */
export const CONVERTIBLE_SLIDE_EXTENSIONS = [".pptx", ".ppt", ".odp", ".docx", ".doc", ".odt"] as const;
export const PDF_SLIDE_EXTENSION = ".pdf";
export const SUPPORTED_SLIDE_EXTENSIONS = [...CONVERTIBLE_SLIDE_EXTENSIONS, PDF_SLIDE_EXTENSION] as const;

export const SLIDE_MIME_TYPES = [
  "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  "application/vnd.ms-powerpoint",
  "application/vnd.oasis.opendocument.presentation",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  "application/msword",
  "application/vnd.oasis.opendocument.text",
  "application/pdf",
] as const;

/** The file chooser's accept list. */
export const SLIDE_ACCEPT = [...SUPPORTED_SLIDE_EXTENSIONS, ...SLIDE_MIME_TYPES].join(",");

/** 45 MiB. */
export const SLIDE_SIZE_LIMIT_BYTES = 47_185_920;

const lower = (name: string) => name.toLowerCase();

export function isConvertibleSlide(fileName: string): boolean {
  return CONVERTIBLE_SLIDE_EXTENSIONS.some((extension) => lower(fileName).endsWith(extension));
}

export function isPdfSlide(fileName: string): boolean {
  return lower(fileName).endsWith(PDF_SLIDE_EXTENSION);
}

export function isSupportedSlide(fileName: string): boolean {
  return isConvertibleSlide(fileName) || isPdfSlide(fileName);
}
