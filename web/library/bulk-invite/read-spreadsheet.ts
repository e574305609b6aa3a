// Reads a chosen file into checked rows: the name and size are checked first, the parsing runs in
// a worker that is ended after its one answer.
import { parseWorkbook, type WorkbookOutcome } from "./parse-workbook.ts";
import { BULK_INVITE_MAX_FILE_BYTES, BULK_INVITE_MAX_ROWS, isSpreadsheetName, rowsFromRecords, type ParsedRow } from "./rows.ts";

export type ReadOutcome = { kind: "rows"; rows: ParsedRow[] } | { kind: "parseError" } | { kind: "empty" } | { kind: "tooMany" };

export type WorkbookParser = (bytes: ArrayBuffer) => Promise<WorkbookOutcome>;

/** Parses in a fresh worker, ended once it has answered or failed. */
export const parseInWorker: WorkbookParser = (bytes) =>
  new Promise((resolve) => {
    let worker: Worker;
    try {
      worker = new Worker(new URL("./spreadsheet-worker.ts", import.meta.url), { type: "module" });
    } catch {
      resolve({ ok: false });
      return;
    }
    const finish = (outcome: WorkbookOutcome) => {
      worker.terminate();
      resolve(outcome);
    };
    worker.onmessage = (event: MessageEvent<WorkbookOutcome>) => finish(event.data?.ok ? event.data : { ok: false });
    worker.onerror = () => finish({ ok: false });
    worker.postMessage(bytes, [bytes]);
  });

/** Parses on the calling thread (unit tests, where there are no module workers). */
export const parseHere: WorkbookParser = async (bytes) => parseWorkbook(bytes);

export async function readSpreadsheet(file: File, parse: WorkbookParser = parseInWorker): Promise<ReadOutcome> {
  if (!isSpreadsheetName(file.name) || file.size > BULK_INVITE_MAX_FILE_BYTES) return { kind: "parseError" };
  let outcome: WorkbookOutcome;
  try {
    outcome = await parse(await file.arrayBuffer());
  } catch {
    return { kind: "parseError" };
  }
  if (!outcome.ok) return { kind: "parseError" };
  if (outcome.records.length === 0) return { kind: "empty" };
  if (outcome.records.length > BULK_INVITE_MAX_ROWS) return { kind: "tooMany" };
  return { kind: "rows", rows: rowsFromRecords(outcome.records) };
}
