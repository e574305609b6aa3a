import { describe, expect, it } from "vitest";
import { rowsFromRecords, type SheetRecord } from "./rows.ts";

const record = (firstName: string, lastName: string, email: string): SheetRecord => ({ firstName, lastName, email });

describe("bulk-invite rows", () => {
  it("normalises the cells and numbers the rows from 2", () => {
    expect(rowsFromRecords([record("  Ada ", " Archer", " Ada.Archer@Example.ORG\t")])).toEqual([{ rowIndex: 2, firstName: "Ada", lastName: "Archer", email: "ada.archer@example.org", errors: [] }]);
  });

  it.each([
    ["a second address equal after case and spaces", [record("A", "B", "Lee@Example.org"), record("C", "D", " lee@example.ORG ")], [[], ["duplicateEmail"]]],
    ["an empty first name with an address lacking its domain", [record("", "B", "bob@")], [["firstNameMissing", "invalidEmail"]]],
    ["both names missing and no address", [record(" ", "", "")], [["firstNameMissing", "lastNameMissing", "invalidEmail"]]],
    ["a row with a name error still claims its address", [record("", "B", "x@y.org"), record("A", "B", "x@y.org")], [["firstNameMissing"], ["duplicateEmail"]]],
    ["an invalid address claims nothing", [record("A", "B", "x@y"), record("A", "B", "x@y.org")], [["invalidEmail"], []]],
  ])("%s", (_name, records, errors) => {
    expect(rowsFromRecords(records).map((row) => row.errors)).toEqual(errors);
  });
});
