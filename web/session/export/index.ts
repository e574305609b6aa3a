// Saving files and exporting notes, transcripts and caption documents (DOCX, PDF, plain text).
export { DOWNLOAD_TIMEOUT_MS, FileSaveError, saveBlob, saveUrl } from "./save-file.ts";
export { extensionOf, sanitiseFileName, withExtension } from "./file-name.ts";
export { buildDocx, exportDocx } from "./docx-export.ts";
export { hasExportableContent } from "./html-input.ts";
export { exportTranscriptText, transcriptText } from "./transcript-text.ts";
export { buildPdf, exportPdf, PrintWindowBlockedError } from "./pdf-export.ts";
export { captionsFileName, useCaptionExports } from "./use-caption-exports.ts";
export { saveErrorKey, useExportRunner, type ExportRunner } from "./use-export-runner.ts";
