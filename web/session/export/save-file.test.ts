import { afterEach, describe, expect, it, vi } from "vitest";
import { installStubHost, removeStubHost } from "../../app/desktop/testing/stub-host.ts";
import { sanitiseFileName } from "./file-name.ts";
import { FileSaveError, saveBlob, saveUrl } from "./save-file.ts";
import { exportTranscriptText, transcriptText } from "./transcript-text.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";

vi.mock("file-saver", () => ({ saveAs: vi.fn() }));

afterEach(() => {
  removeStubHost();
  vi.useRealTimers();
});

const decode = (base64: string) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));

function desktop(chosen: string | null, write: (args: Record<string, unknown> | undefined) => unknown = () => null) {
  return installStubHost({ "plugin:dialog|save": () => chosen, "plugin:fs|write_file": write });
}

describe("sanitiseFileName", () => {
  it.each([
    ["Week 3: Q&A?.pdf", "Week 3- Q&A-.pdf"],
    ['a/b\\c*d"e<f>g|h.docx', "a-b-c-d-e-f-g-h.docx"],
    ["lpt9.docx", "_lpt9.docx"],
    ["CON.pdf", "_CON.pdf"],
    ["Aux", "_Aux"],
    ["com0.pdf", "com0.pdf"],
    ["console.pdf", "console.pdf"],
    ["notes. .docx", "notes.docx"],
    [" .pdf", "download.pdf"],
    ["....pdf", "download.pdf"],
    ["  Report  ", "Report"],
  ])("%j → %j", (name, expected) => {
    expect(sanitiseFileName(name)).toBe(expected);
  });
});

describe("saving in the desktop host", () => {
  it("offers the clean name with one filter and writes exactly the bytes", async () => {
    const host = desktop("/home/u/Documents/Week 3- Q&A-.docx");
    await saveBlob(new Blob([new Uint8Array([0, 1, 2, 255])]), "Week 3: Q&A?.docx");
    expect(host.calls[0]).toEqual({ cmd: "plugin:dialog|save", args: { defaultPath: "Week 3- Q&A-.docx", filters: [{ name: "DOCX", extensions: ["docx"] }] } });
    expect(host.calls[1]!.cmd).toBe("plugin:fs|write_file");
    expect(host.calls[1]!.args!.path).toBe("/home/u/Documents/Week 3- Q&A-.docx");
    expect([...decode(host.calls[1]!.args!.data as string)]).toEqual([0, 1, 2, 255]);
  });

  it("offers no filter for a name without an extension, and a cancel writes nothing", async () => {
    const host = desktop(null);
    await expect(saveBlob(new Blob(["x"]), "README")).resolves.toBeUndefined();
    expect(host.calls).toEqual([{ cmd: "plugin:dialog|save", args: { defaultPath: "README" } }]);
  });

  it("turns a refused write into FileSaveError with the path", async () => {
    desktop("/etc/x.pdf", () => {
      throw "Not allowed to write /etc/x.pdf: it is outside the Downloads, Documents and Desktop folders";
    });
    const failure = await saveBlob(new Blob(["x"]), "x.pdf").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(FileSaveError);
    expect((failure as FileSaveError).message).toBe("Failed to write file to /etc/x.pdf");
    expect(((failure as FileSaveError).cause as Error).message).toContain("outside the Downloads");
  });

  it("downloads a URL, then saves its body", async () => {
    const host = desktop("/home/u/Downloads/slides.pdf");
    vi.stubGlobal("fetch", vi.fn(async () => new Response(new Uint8Array([7, 8, 9]), { status: 200 })));
    await saveUrl("https://storage.test/slides?sig=1", "slides.pdf");
    expect([...decode(host.calls[1]!.args!.data as string)]).toEqual([7, 8, 9]);
  });

  it.each([
    [403, "Forbidden", "Download failed: 403 Forbidden"],
    [500, "", "Download failed: 500 (no status text)"],
  ])("fails a download answered %i without opening the dialog", async (status, statusText, message) => {
    const host = desktop("/home/u/Downloads/x");
    vi.stubGlobal("fetch", vi.fn(async () => new Response("no", { status, statusText })));
    await expect(saveUrl("https://storage.test/x", "x")).rejects.toThrow(message);
    expect(host.calls).toEqual([]);
  });

  it("aborts a download after 60 s", async () => {
    vi.useFakeTimers();
    desktop("/home/u/Downloads/x");
    let signal: AbortSignal | undefined;
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_resolve, reject) => {
            signal = init.signal!;
            signal.addEventListener("abort", () => reject(signal!.reason));
          }),
      ),
    );
    const saving = saveUrl("https://storage.test/slow", "slow.pdf").catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(((await saving) as Error).message).toBe("Download timed out after 60 s");
  });
});

describe("saving in a browser", () => {
  it("hands blobs to the browser download and clicks a link for URLs", async () => {
    const { saveAs } = await import("file-saver");
    const blob = new Blob(["x"]);
    await saveBlob(blob, "a: b.txt");
    expect(saveAs).toHaveBeenCalledWith(blob, "a: b.txt");
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      expect([this.href, this.download]).toEqual(["https://storage.test/f", "f.pdf"]);
    });
    await saveUrl("https://storage.test/f", "f.pdf");
    expect(click).toHaveBeenCalledOnce();
    expect(document.querySelector("a[download]")).toBeNull();
  });
});

describe("transcript as text", () => {
  const word = (text: string, speaker_id?: string | number): TranscriptWord => ({ text, start: 0, end: 0, ...(speaker_id === undefined ? {} : { speaker_id }) });

  it.each<[string, TranscriptWord[], string]>([
    ["Optics", [], "Optics\n======\n\n"],
    ["T", [word("Hi", "s_4"), word(" "), word("there", "s_4"), word(" "), word("Yes", "s_5")], "T\n=\n\n\n[Speaker 5]\nHi there \n[Speaker 6]\nYes"],
    ["T", [word("a", "speaker_0"), word("b", "speaker_1"), word("c", "speaker_0")], "T\n=\n\n\n[Speaker 1]\na\n[Speaker 2]\nb\n[Speaker 1]\nc"],
    ["T", [word("a", 0), word("b", "guest")], "T\n=\n\n\n[Speaker 1]\na\n[Speaker guest]\nb"],
    ["T", [word("no"), word(" "), word("speaker")], "T\n=\n\nno speaker"],
  ])("%s: %j", (title, words, expected) => {
    expect(transcriptText(words, title)).toBe(expected);
  });

  it("saves UTF-8 text under the title with .txt", async () => {
    const host = desktop("/home/u/Documents/Optics.txt");
    await exportTranscriptText([word("café", "s_0")], "Optics");
    expect(host.calls[0]!.args!.defaultPath).toBe("Optics.txt");
    expect(new TextDecoder().decode(decode(host.calls[1]!.args!.data as string))).toBe("Optics\n======\n\n\n[Speaker 1]\ncafé");
  });

  it("labels the text as UTF-8 plain text", async () => {
    const { saveAs } = await import("file-saver");
    await exportTranscriptText([], "Optics");
    const blob = vi.mocked(saveAs).mock.calls.at(-1)![0] as Blob;
    expect(blob.type).toBe("text/plain;charset=utf-8");
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(new TextEncoder().encode("Optics\n======\n\n"));
  });
});
