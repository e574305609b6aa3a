import { read, utils, write } from "@e965/xlsx";
import { describe, expect, it, vi } from "vitest";
import { parseHere, readSpreadsheet } from "./read-spreadsheet.ts";
import { BULK_INVITE_MAX_FILE_BYTES } from "./rows.ts";
import { saveTemplate, TEMPLATE_NAME, TEMPLATE_TYPE } from "./template.ts";

const HEADER = ["First Name", "Last Name", "Email Address"];

function workbookFile(rows: unknown[][], { name = "people.xlsx", bookType = "xlsx" as "xlsx" | "biff8", header = HEADER } = {}): File {
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet([header, ...rows]), "Users");
  const bytes = write(book, { type: "array", bookType }) as ArrayBuffer;
  return new File([bytes], name);
}

const people = (count: number) => Array.from({ length: count }, (_, index) => [`First${index}`, `Last${index}`, `p${index}@example.org`]);

describe("reading a bulk-invite spreadsheet", () => {
  it.each([
    ["15 rows", workbookFile(people(15)), "rows", 15],
    ["16 rows, some blank in one column", workbookFile([...people(14), ["", "Only", "x@example.org"], ["Only", "", ""]]), "tooMany", 0],
    ["a header alone", workbookFile([]), "empty", 0],
    ["an old-style .xls", workbookFile(people(3), { name: "People.XLS", bookType: "biff8" }), "rows", 3],
    ["bytes that are no workbook", new File([new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2, 3])], "broken.xlsx"), "parseError", 0],
  ])("%s", async (_name, file, kind, count) => {
    const outcome = await readSpreadsheet(file, parseHere);
    expect(outcome.kind).toBe(kind);
    if (outcome.kind === "rows") expect(outcome.rows).toHaveLength(count);
  });

  it("skips blank rows and turns every cell into text", async () => {
    const outcome = await readSpreadsheet(workbookFile([[42, true, "n@example.org"], [], ["Ada", "Archer", { f: "1+1" }]]), parseHere);
    expect(outcome).toMatchObject({ kind: "rows", rows: [{ rowIndex: 2, firstName: "42", lastName: "TRUE", email: "n@example.org" }, { rowIndex: 3, firstName: "Ada", email: "" }] });
  });

  it.each([
    ["a comma-separated file", new File(["First Name,Last Name,Email Address\nA,B,a@b.org"], "people.csv")],
    ["a file over 2 MiB", new File([new Uint8Array(BULK_INVITE_MAX_FILE_BYTES + 1)], "big.xlsx")],
  ])("refuses %s without reading it", async (_name, file) => {
    const parse = vi.fn(parseHere);
    expect(await readSpreadsheet(file, parse)).toEqual({ kind: "parseError" });
    expect(parse).not.toHaveBeenCalled();
  });
});

describe("the template", () => {
  it("has the sheet Users with the three headers, their widths and no data rows", async () => {
    const saved: { blob: Blob; name: string }[] = [];
    await saveTemplate((blob, name) => void saved.push({ blob, name }));
    expect(saved).toHaveLength(1);
    expect(saved[0]!.name).toBe(TEMPLATE_NAME);
    expect(saved[0]!.blob.type).toBe(TEMPLATE_TYPE);
    const book = read(new Uint8Array(await saved[0]!.blob.arrayBuffer()), { type: "array", cellStyles: true });
    expect(book.SheetNames).toEqual(["Users"]);
    const sheet = book.Sheets.Users!;
    expect(utils.sheet_to_json(sheet, { header: 1 })).toEqual([HEADER]);
    expect(sheet["!cols"]?.map((column) => column.wch)).toEqual([16, 16, 28]);
  });
});
