// The bulk-invite template: one worksheet "Users" with the three headers and no data rows.
import { HEADERS } from "./rows.ts";

export const TEMPLATE_NAME = "VT_BulkInvite_Template.xlsx";
export const TEMPLATE_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const COLUMN_WIDTHS = [16, 16, 28];

export async function templateBytes(): Promise<ArrayBuffer> {
  const { utils, write } = await import("@e965/xlsx");
  const sheet = utils.aoa_to_sheet([[HEADERS.firstName, HEADERS.lastName, HEADERS.email]]);
  sheet["!cols"] = COLUMN_WIDTHS.map((wch) => ({ wch }));
  const book = utils.book_new();
  utils.book_append_sheet(book, sheet, "Users");
  return write(book, { type: "array", bookType: "xlsx" }) as ArrayBuffer;
}

/** The browser's download of a file made in memory. */
export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.rel = "noopener";
    document.body.append(link);
    link.click();
    link.remove();
  } finally {
    // The click has handed the address to the download; revoke it after this task.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}

export async function saveTemplate(save: (blob: Blob, name: string) => void | Promise<void> = downloadBlob): Promise<void> {
  const bytes = await templateBytes();
  await save(new Blob([bytes], { type: TEMPLATE_TYPE }), TEMPLATE_NAME);
}
