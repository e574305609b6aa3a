import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const apiBlobPost = vi.fn(async () => new Blob(["%PDF"], { type: "application/pdf" }));
vi.mock("../../app/api/client.ts", () => ({ apiBlobPost: (...args: unknown[]) => apiBlobPost(...(args as [])) }));

const { convertSlidesToPdf, renamedSlideFile, splitSlideName, useSlidesConverter } = await import("./convert-slides.ts");

const file = (name: string, size = 3) => new File([new Uint8Array(size)], name, { type: "application/octet-stream", lastModified: 7 });

afterEach(() => apiBlobPost.mockClear());

describe("slide conversion", () => {
  it("posts a presentation under its encoded name as raw bytes, and shows a PDF without a request", async () => {
    const deck = file("Week 1 & 2.PPTX");
    expect(await convertSlidesToPdf(deck)).toMatch(/^blob:/);
    expect(apiBlobPost).toHaveBeenCalledWith("/self/slides/convert?fileName=Week%201%20%26%202.PPTX", deck, "application/octet-stream");
    apiBlobPost.mockClear();
    expect(await convertSlidesToPdf(file("notes.pdf"))).toMatch(/^blob:/);
    expect(apiBlobPost).not.toHaveBeenCalled();
  });

  it("ends an unsupported name in the error state without a request", async () => {
    await expect(convertSlidesToPdf(file("photo.png"))).rejects.toThrow("Unsupported slide file type: photo.png");
    const { result } = renderHook(() => useSlidesConverter(convertSlidesToPdf));
    await act(() => result.current.convertFile(file("photo.png")));
    expect(result.current).toMatchObject({ status: "error", fileName: "photo.png", file: null });
    expect(apiBlobPost).not.toHaveBeenCalled();
  });

  it("keeps the converted file and revokes the previous URL; a failed conversion leaves no file", async () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL");
    const urls = ["blob:one", "blob:two"];
    const convert = vi.fn(async () => urls.shift()!);
    const { result, unmount } = renderHook(() => useSlidesConverter(convert));
    const first = file("a.odp");
    await act(() => result.current.convertFile(first));
    expect(result.current).toMatchObject({ status: "ready", pdfUrl: "blob:one", file: first });
    await act(() => result.current.convertFile(file("b.docx")));
    expect(revoke).toHaveBeenCalledWith("blob:one");
    convert.mockRejectedValueOnce(new Error("422"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await act(() => result.current.convertFile(file("c.doc")));
    expect(result.current).toMatchObject({ status: "error", file: null, fileName: "c.doc" });
    unmount();
    expect(revoke).toHaveBeenCalledWith("blob:two");
    warn.mockRestore();
    revoke.mockRestore();
  });

  it.each([
    ["deck.pptx", "  ", "document.pptx"],
    ["deck.pptx", " Week 1 ", "Week 1.pptx"],
    [".pptx", "", "document"],
  ])("%s named %j becomes %s", (name, display, expected) => {
    expect(renamedSlideFile(file(name), display).name).toBe(expected);
  });

  it("keeps the file itself when the name does not change, and splits a leading-dot name as a stem", () => {
    const deck = file("deck.pptx");
    expect(renamedSlideFile(deck, "deck")).toBe(deck);
    expect(renamedSlideFile(deck, "x").lastModified).toBe(7);
    expect(splitSlideName(".pptx")).toEqual({ stem: ".pptx", extension: "" });
  });
});
