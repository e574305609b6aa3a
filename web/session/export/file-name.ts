// File names offered by the save dialog: characters no common file system takes become "-",
// trailing dots and spaces go, and the device names Windows reserves get "_" in front.
const FORBIDDEN = /[/\\:*?"<>|]/g;
const RESERVED_STEM = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;

export function sanitiseFileName(name: string): string {
  const cleaned = name.replace(FORBIDDEN, "-").trim();
  const dot = cleaned.lastIndexOf(".");
  const extension = dot >= 0 ? cleaned.slice(dot) : "";
  let stem = (dot >= 0 ? cleaned.slice(0, dot) : cleaned).replace(/[. ]+$/, "").trim();
  if (RESERVED_STEM.test(stem)) stem = `_${stem}`;
  if (stem === "") stem = "download";
  return stem + extension;
}

/** The name with the extension (".pdf") added unless it already ends so. */
export const withExtension = (name: string, extension: string): string => (name.toLowerCase().endsWith(extension) ? name : name + extension);

/** The part after the last ".", or null when the name has none. */
export function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf(".");
  return dot >= 0 && dot < name.length - 1 ? name.slice(dot + 1) : null;
}
