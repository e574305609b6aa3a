import { describe, expect, it } from "vitest";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { bookmarkText } from "./bookmark-text.ts";

const transcript: TranscriptWord[] = ["Hello", "class.", "Today", "we", "study", "graphs."].map((text, index) => ({ text, start: index * 2, end: index * 2 + 1 }));

describe("bookmark text", () => {
  it.each([
    ["its word's sentence", 3, 0, { text: "Today we study graphs.", timeMs: 6_000 }],
    ["the nearest word's sentence when it has no word", null, 2_400, { text: "Hello class.", timeMs: 2_000 }],
    ["no text and its own time for an index outside the words", 99, 1_234, { text: null, timeMs: 1_234 }],
  ])("%s", (_name, wordIndex, timestamp, expected) => {
    expect(bookmarkText(transcript, wordIndex, timestamp)).toEqual(expected);
  });

  it("has no text with an empty transcript, and seeks to the bookmark's time", () => {
    expect(bookmarkText([], 0, 5_000)).toEqual({ text: null, timeMs: 5_000 });
  });
});
