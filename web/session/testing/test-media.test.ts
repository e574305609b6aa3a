/// <reference types="node" />
// The test media: ffmpeg's files probe as the codecs and length asked for, and the PDF writer's
// files are well formed (every cross-reference offset lands on its object) or plainly broken.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { MEDIA_SECONDS, mediaFile, type MediaName } from "../../../testing/media/index.ts";

function probe(path: string): { codecs: string[]; duration: number } {
  const out = JSON.parse(execFileSync("ffprobe", ["-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of", "json", path], { encoding: "utf8" })) as {
    streams: { codec_name: string }[];
    format: { duration: string };
  };
  return { codecs: out.streams.map((stream) => stream.codec_name).sort(), duration: Number(out.format.duration) };
}

/** Pages, and whether the cross-reference table and trailer are sound. */
function pdfFacts(bytes: Buffer): { sound: boolean; pages: number | null } {
  const text = bytes.toString("latin1");
  const start = /startxref\n(\d+)\n%%EOF\n$/.exec(text);
  const pages = /\/Type \/Pages .*\/Count (\d+)/.exec(text);
  if (!start || !text.startsWith("%PDF-1.")) return { sound: false, pages: pages ? Number(pages[1]) : null };
  const xref = text.slice(Number(start[1]));
  const entries = [...xref.matchAll(/^(\d{10}) 00000 n $/gm)].map((match) => Number(match[1]));
  const sound = xref.startsWith("xref\n") && entries.every((offset, index) => text.startsWith(`${index + 1} 0 obj`, offset));
  return { sound, pages: pages ? Number(pages[1]) : null };
}

describe("test media", () => {
  it.each<[MediaName, string[]]>([
    ["tone.wav", ["pcm_s16le"]],
    ["tone.webm", ["opus"]],
    ["tone.mp3", ["mp3"]],
    ["video.webm", ["opus", "vp8"]],
  ])("%s holds %s for the whole length", async (name, codecs) => {
    const facts = probe(await mediaFile(name));
    expect(facts.codecs).toEqual(codecs);
    expect(facts.duration).toBeCloseTo(MEDIA_SECONDS, 0);
  }, 60_000);

  it("makes WebMs whose header declares 10,801 s, and none at all", async () => {
    expect(probe(await mediaFile("declared-10801s.webm")).duration).toBeCloseTo(10_801, 0);
    const live = readFileSync(await mediaFile("tone-no-duration.webm"));
    // The segment's Info, up to the Tracks, holds no Duration element (ID 0x4489).
    const info = live.subarray(live.indexOf(Buffer.from([0x15, 0x49, 0xa9, 0x66])), live.indexOf(Buffer.from([0x16, 0x54, 0xae, 0x6b])));
    expect(info.length).toBeGreaterThan(4);
    expect(info.indexOf(Buffer.from([0x44, 0x89]))).toBe(-1);
  }, 60_000);

  it("writes sound PDFs of one and three pages and a broken one", async () => {
    expect(pdfFacts(readFileSync(await mediaFile("one-page.pdf")))).toEqual({ sound: true, pages: 1 });
    expect(pdfFacts(readFileSync(await mediaFile("three-pages.pdf")))).toEqual({ sound: true, pages: 3 });
    expect(pdfFacts(readFileSync(await mediaFile("broken.pdf"))).sound).toBe(false);
  });
});
