import { beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { convertHeicToJpeg, isHeicFile, jpegNameFor } from "../../upload/heic.ts";
import { isKeptLinkHref, linkClickDecision } from "./link-decision.ts";
import { fontSizeLabel } from "./note-toolbar.tsx";
import { parseSeedContent } from "./parse-seed-content.ts";
import { stripPastedTextColour } from "./paste-cleanup.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("heic-to/csp", () => ({
  heicTo: vi.fn(async () => new Blob(["jpeg"], { type: "image/jpeg" })),
  isHeic: vi.fn(async (file: File) => (await file.text()).startsWith("heic")),
}));

beforeEach(() => {
  capturedLogs.length = 0;
});

describe("link decisions", () => {
  it.each([
    ["https://example.com/a", false, "open"],
    ["http://example.com", true, "open"],
    ["mailto:ada@example.com", false, "ignore"],
    ["tel:+4712345678", false, "ignore"],
    ["mailto:ada@example.com", true, "consume"],
    ["tel:+4712345678", true, "consume"],
    ["javascript:alert(1)", false, "consume"],
    ["JavaScript:alert(1)", true, "consume"],
    ["data:text/html,<script>alert(1)</script>", false, "consume"],
    ["vbscript:msgbox", false, "consume"],
    ["/relative/path", false, "consume"],
    ["not a url", false, "consume"],
  ] as const)("%s in %s desktop host: %s", (href, desktop, decision) => {
    expect(linkClickDecision(href, desktop)).toBe(decision);
  });

  it("keeps only web, mail and phone links in a document", () => {
    expect(["https://a.example", "http://a.example", "mailto:a@b.example", "tel:123"].every(isKeptLinkHref)).toBe(true);
    expect(["javascript:alert(1)", "data:text/html,x", "vbscript:x", "file:///etc/passwd", "ftp://x.example", ""].some(isKeptLinkHref)).toBe(false);
  });
});

describe("paste clean-up", () => {
  it.each([
    ['<span style="color: red; background-color: yellow">x</span>', '<span style="background-color: yellow">x</span>'],
    ["<span style='color:red;font-weight:bold'>x</span>", '<span style="font-weight:bold">x</span>'],
    ['<p style="COLOR: #f00">x</p>', '<p style="">x</p>'],
    ["<span style='font-family: \"Arial\"; color: blue'>x</span>", "<span style=\"font-family: 'Arial'\">x</span>"],
    ['<p data-color="red">no style</p>', '<p data-color="red">no style</p>'],
  ])("%s", (pasted, cleaned) => {
    expect(stripPastedTextColour(pasted)).toBe(cleaned);
  });
});

describe("parseSeedContent", () => {
  const paragraph = { type: "paragraph", content: [{ type: "text", text: "hi" }] };
  it.each([
    ["blank", "  \n", undefined, null],
    ["not JSON", "{nope", undefined, "seed content was not valid JSON, leaving the document empty"],
    ["an empty array", "[]", undefined, null],
    ["a non-empty array", JSON.stringify([paragraph]), { type: "doc", content: [paragraph] }, null],
    ["a doc without content", '{"type":"doc"}', undefined, "seed content had no content array, leaving the document empty"],
    ["a doc with empty content", '{"type":"doc","content":[]}', undefined, null],
    ["an object without type that has content", JSON.stringify({ content: [paragraph] }), { type: "doc", content: [paragraph] }, null],
    ["a paragraph", '{"type":"paragraph"}', undefined, "seed content was not a TipTap document, leaving the document empty"],
    ["a number", "42", undefined, "seed content was not a TipTap document, leaving the document empty"],
  ])("%s", (_name, stored, expected, warning) => {
    expect(parseSeedContent(stored)).toEqual(expected);
    expect(messagesAt("warn")).toEqual(warning ? [warning] : []);
  });
});

describe("the toolbar's font size", () => {
  it.each([
    [undefined, "11"],
    ["14pt", "14"],
    ["10.5pt", "10.5"],
    ["16px", "11"],
  ])("%s reads %s", (stored, label) => {
    expect(fontSizeLabel(stored)).toBe(label);
  });
});

describe("HEIC conversion", () => {
  it.each([
    [{ type: "image/heic", name: "a.bin" }, true],
    [{ type: "image/heif-sequence", name: "a" }, true],
    [{ type: "", name: "IMG_0001.HEIC" }, true],
    [{ type: "", name: "photo.Heif" }, true],
    [{ type: "image/jpeg", name: "photo.jpg" }, false],
    [{ type: "", name: "heic.png" }, false],
  ])("%o is HEIC: %s", (file, heic) => {
    expect(isHeicFile(file)).toBe(heic);
  });

  it("answers a JPEG named .jpg with the photo's time, and passes other files through", async () => {
    const photo = new File(["heic"], "IMG_0001.HEIC", { type: "image/heic", lastModified: 1_700_000_000_000 });
    const jpeg = await convertHeicToJpeg(photo);
    expect([jpeg.name, jpeg.type, jpeg.lastModified]).toEqual(["IMG_0001.jpg", "image/jpeg", 1_700_000_000_000]);
    const { heicTo } = await import("heic-to/csp");
    expect(heicTo).toHaveBeenCalledWith({ blob: photo, type: "image/jpeg", quality: 0.92 });
    const png = new File(["png"], "a.png", { type: "image/png" });
    expect(await convertHeicToJpeg(png)).toBe(png);
    expect(jpegNameFor("a.heif")).toBe("a.jpg");
  });

  it("logs and rethrows a failed conversion, and refuses a file that is no HEIF container", async () => {
    const { heicTo } = await import("heic-to/csp");
    vi.mocked(heicTo).mockClear();
    vi.mocked(heicTo).mockRejectedValueOnce(new Error("bad file"));
    await expect(convertHeicToJpeg(new File(["heic"], "x.heic"))).rejects.toThrow("bad file");
    await expect(convertHeicToJpeg(new File(["not a photo"], "y.heic"))).rejects.toThrow("y.heic is not a HEIC or HEIF picture");
    expect(vi.mocked(heicTo)).toHaveBeenCalledTimes(1);
    expect(messagesAt("warn")).toEqual(["HEIC conversion failed", "HEIC conversion failed"]);
  });
});
