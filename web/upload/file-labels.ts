// Short labels of stored files: the size in binary units and a type badge from the MIME type.

const UNITS = [
  [1024 ** 3, "GB"],
  [1024 ** 2, "MB"],
  [1024, "KB"],
] as const;

/** "0 B" for nothing; bytes below 1 KB; otherwise KB, MB or GB with one decimal. */
export function formatFileSize(bytes: number | null | undefined): string {
  if (!bytes) return "0 B";
  for (const [size, unit] of UNITS) if (bytes >= size) return `${(bytes / size).toFixed(1)} ${unit}`;
  return `${bytes} B`;
}

// Spreadsheets and slide decks come before word-processing documents: their Office and
// OpenDocument MIME types contain "document" too.
const BADGES: readonly [readonly string[], string][] = [
  [["pdf"], "PDF"],
  [["sheet", "excel"], "XLS"],
  [["presentation", "powerpoint"], "PPT"],
  [["word", "document"], "DOC"],
  [["image"], "IMG"],
  [["text"], "TXT"],
];

export function fileTypeBadge(mimeType: string | null | undefined): string {
  const type = (mimeType ?? "").toLowerCase();
  return BADGES.find(([words]) => words.some((word) => type.includes(word)))?.[1] ?? "FILE";
}
