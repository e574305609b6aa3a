// Reads the first worksheet of a spreadsheet into plain-text records. Runs inside the reading
// worker: files come from outside, so only the first rows are parsed and every cell becomes text.
import { read, utils } from "@e965/xlsx";
import { BULK_INVITE_SHEET_ROWS, HEADERS, type SheetRecord } from "./rows.ts";

export type WorkbookOutcome = { ok: true; records: SheetRecord[] } | { ok: false };

const text = (value: unknown): string => (typeof value === "string" ? value : typeof value === "number" || typeof value === "boolean" ? String(value) : "");

export function parseWorkbook(bytes: ArrayBuffer): WorkbookOutcome {
  try {
    const book = read(new Uint8Array(bytes), { type: "array", sheetRows: BULK_INVITE_SHEET_ROWS, cellFormula: false, cellHTML: false, cellStyles: false, bookVBA: false });
    const name = book.SheetNames[0];
    const sheet = name === undefined ? undefined : book.Sheets[name];
    if (!sheet) return { ok: false };
    const rows = utils.sheet_to_json<Record<string, unknown>>(sheet, { raw: false, defval: "", blankrows: false });
    return { ok: true, records: rows.map((row) => ({ firstName: text(row[HEADERS.firstName]), lastName: text(row[HEADERS.lastName]), email: text(row[HEADERS.email]) })) };
  } catch {
    return { ok: false };
  }
}
