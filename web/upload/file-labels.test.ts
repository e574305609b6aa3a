import { describe, expect, it } from "vitest";
import { fileTypeBadge, formatFileSize } from "./file-labels.ts";

describe("formatFileSize", () => {
  it.each([
    [null, "0 B"],
    [0, "0 B"],
    [1, "1 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1_572_864, "1.5 MB"],
    [1024 ** 3 * 2.25, "2.3 GB"],
  ])("%j → %s", (bytes, expected) => {
    expect(formatFileSize(bytes)).toBe(expected);
  });
});

describe("fileTypeBadge", () => {
  it.each([
    ["application/pdf", "PDF"],
    ["application/msword", "DOC"],
    ["application/vnd.openxmlformats-officedocument.wordprocessingml.document", "DOC"],
    ["application/vnd.oasis.opendocument.text", "DOC"],
    ["application/vnd.ms-excel", "XLS"],
    ["application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "XLS"],
    ["application/vnd.oasis.opendocument.spreadsheet", "XLS"],
    ["application/vnd.ms-powerpoint", "PPT"],
    ["application/vnd.openxmlformats-officedocument.presentationml.presentation", "PPT"],
    ["application/vnd.oasis.opendocument.presentation", "PPT"],
    ["image/png", "IMG"],
    ["text/csv", "TXT"],
    ["application/zip", "FILE"],
    ["", "FILE"],
  ])("%s → %s", (mime, expected) => {
    expect(fileTypeBadge(mime)).toBe(expected);
  });
});
