// The bulk-invite template: one worksheet "Users" with the three headers and no data rows.
import { saveBlob } from "../../session/export/save-file.ts";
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

/** Saved as the exports are: the save dialog in the desktop host, a download in a browser. */
export async function saveTemplate(save: (blob: Blob, name: string) => void | Promise<void> = saveBlob): Promise<void> {
  const bytes = await templateBytes();
  await save(new Blob([bytes], { type: TEMPLATE_TYPE }), TEMPLATE_NAME);
}
