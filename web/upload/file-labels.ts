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

export { formatFileSize as fileSizeLabel };

const pad2 = (value: number) => String(value).padStart(2, "0");

/** "1h 02m 03s" from an hour on, else "2m 03s". */
export function durationLabel(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds)) || 0;
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = whole % 60;
  return hours > 0 ? `${hours}h ${pad2(minutes)}m ${pad2(rest)}s` : `${minutes}m ${pad2(rest)}s`;
}

export type FileKind = "Audio" | "Video" | "PDF" | "Presentation" | "Document" | "Image" | "File";

export function fileKindLabel(mimeType: string | null | undefined): FileKind {
  const type = (mimeType ?? "").toLowerCase();
  if (type.startsWith("audio/")) return "Audio";
  if (type.startsWith("video/")) return "Video";
  if (type.includes("pdf")) return "PDF";
  if (type.includes("presentation") || type.includes("powerpoint")) return "Presentation";
  if (type.includes("word") || type.includes("document")) return "Document";
  if (type.startsWith("image/")) return "Image";
  return "File";
}

export type TranscriptionState = "transcribing" | "complete" | "unknown";

type Translate = (key: string, options?: Record<string, unknown>) => string;

export function transcriptionStatusText(t: Translate, state: TranscriptionState, percent = 0): string {
  if (state === "complete") return t("upload.statusComplete");
  if (state === "unknown") return t("upload.statusUnknown");
  return t("upload.statusTranscribing", { percent });
}
