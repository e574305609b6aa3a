// The rows of a bulk-invite spreadsheet: cells to fields, then the row checks in file order.
// The e-mail helpers alone: this module also runs in the reading worker, which must not load the kit.
import { isValidEmail, normaliseEmail } from "../../app/ui/people.ts";

export const BULK_INVITE_MAX_ROWS = 15;
/** Larger files are refused before they are read. */
export const BULK_INVITE_MAX_FILE_BYTES = 2 * 1024 * 1024;
/** The header and one row past the limit, so a file that is too long is still seen as such. */
export const BULK_INVITE_SHEET_ROWS = BULK_INVITE_MAX_ROWS + 2;

export const HEADERS = { firstName: "First Name", lastName: "Last Name", email: "Email Address" } as const;

export type RowError = "firstNameMissing" | "lastNameMissing" | "invalidEmail" | "duplicateEmail";

export interface ParsedRow {
  rowIndex: number;
  firstName: string;
  lastName: string;
  email: string;
  errors: RowError[];
}

/** One data row as the reader hands it over: the three cells as plain text. */
export interface SheetRecord {
  firstName: string;
  lastName: string;
  email: string;
}

export function rowsFromRecords(records: readonly SheetRecord[]): ParsedRow[] {
  const seen = new Set<string>();
  return records.map((record, position) => {
    const row: ParsedRow = { rowIndex: position + 2, firstName: record.firstName.trim(), lastName: record.lastName.trim(), email: normaliseEmail(record.email), errors: [] };
    if (row.firstName === "") row.errors.push("firstNameMissing");
    if (row.lastName === "") row.errors.push("lastNameMissing");
    if (row.email === "" || !isValidEmail(row.email)) row.errors.push("invalidEmail");
    else if (seen.has(row.email)) row.errors.push("duplicateEmail");
    else seen.add(row.email);
    return row;
  });
}

export const ROW_ERROR_KEYS: Record<RowError, string> = {
  firstNameMissing: "folder.share.bulkInviteErrorFirstNameMissing",
  lastNameMissing: "folder.share.bulkInviteErrorLastNameMissing",
  invalidEmail: "folder.share.bulkInviteErrorInvalidEmail",
  duplicateEmail: "folder.share.bulkInviteErrorDuplicateEmail",
};

export const isSpreadsheetName = (name: string): boolean => /\.xlsx?$/i.test(name);
