import { describe, expect, it } from "vitest";
import { formatDuration } from "../../app/ui/format-duration.ts";
import { mainMediaUpload, mediaKind, shownDuration, supplementaryText } from "./media.ts";

const up = (mimeType: string, duration: number | null = null, id = mimeType) => ({ id, mimeType, duration });
const pdf = "application/pdf";

describe("session media helpers", () => {
  it.each([
    ["video wins", [up("audio/mp4"), up("video/mp4"), up(pdf)], "video"],
    ["audio before PDF", [up(pdf), up("audio/mpeg")], "audio"],
    ["PDF only", [up(pdf)], "pdf"],
    ["nothing counts as audio", [up("image/png")], "audio"],
    ["no uploads", [], "audio"],
  ])("media kind: %s", (_name, uploads, kind) => {
    expect(mediaKind(uploads)).toBe(kind);
  });

  it.each([
    ["a 0 ms recording beside a 5 s PDF shows the PDF's", [up("audio/mp4", 0), up(pdf, 5_000)], "0:05"],
    ["the first recording with a duration", [up("audio/mp4", 0), up("video/mp4", 65_000), up("audio/mp4", 9_000)], "1:05"],
    ["a recording before any other kind", [up(pdf, 5_000), up("audio/mp4", 7_000)], "0:07"],
    ["nothing has a duration", [up("audio/mp4", 0), up(pdf, null)], null],
  ])("shown duration: %s", (_name, uploads, shown) => {
    const duration = shownDuration(uploads);
    expect(duration === null ? null : formatDuration(duration)).toBe(shown);
  });

  it("main media upload: first recording with a duration, else the first recording, else none", () => {
    expect(mainMediaUpload([up(pdf, 9), up("audio/mp4", 0, "a"), up("video/mp4", 3, "v")])?.id).toBe("v");
    expect(mainMediaUpload([up(pdf, 9), up("audio/mp4", 0, "a"), up("video/mp4", 0, "v")])?.id).toBe("a");
    expect(mainMediaUpload([up(pdf, 9)])).toBeUndefined();
  });

  it("supplementary count leaves recordings out", () => {
    expect(supplementaryText([up(pdf), up(pdf), up("audio/mp4")])).toBe("2/5");
    expect(supplementaryText([])).toBe("0/5");
  });
});
