// iPhone photos (HEIC/HEIF) as JPEG, for the places that take images. The converter library is
// large, so it is loaded the first time a HEIC file turns up; its build without string evaluation
// runs under the desktop host's script policy.
import { createLogger } from "../app/core/logger.ts";

const log = createLogger("Heic");

const HEIC_TYPES = new Set(["image/heic", "image/heif", "image/heic-sequence", "image/heif-sequence"]);
const HEIC_NAME = /\.(heic|heif)$/i;
const JPEG_QUALITY = 0.92;

export function isHeicFile(file: Pick<File, "type" | "name">): boolean {
  return HEIC_TYPES.has(file.type.toLowerCase()) || HEIC_NAME.test(file.name);
}

export function jpegNameFor(name: string): string {
  return name.replace(HEIC_NAME, ".jpg");
}

interface Converter {
  heicTo: (options: { blob: Blob; type: string; quality: number }) => Promise<Blob>;
  isHeic: (file: File) => Promise<boolean>;
}
let converter: Promise<Converter> | null = null;

function loadConverter(): Promise<Converter> {
  converter ??= import("heic-to/csp").then((module) => ({ heicTo: module.heicTo as Converter["heicTo"], isHeic: module.isHeic }));
  converter.catch(() => (converter = null));
  return converter;
}

/** The file itself when it is not HEIC, else a JPEG file; a failed conversion is logged and thrown. */
export async function convertHeicToJpeg(file: File): Promise<File> {
  if (!isHeicFile(file)) return file;
  try {
    const { heicTo, isHeic } = await loadConverter();
    // The decoder never answers for some files that are no HEIF container at all.
    if (!(await isHeic(file))) throw new Error(`${file.name} is not a HEIC or HEIF picture`);
    const jpeg = await heicTo({ blob: file, type: "image/jpeg", quality: JPEG_QUALITY });
    return new File([jpeg], jpegNameFor(file.name), { type: "image/jpeg", lastModified: file.lastModified });
  } catch (error) {
    log.warn("HEIC conversion failed", error);
    throw error;
  }
}
