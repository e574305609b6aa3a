import { describe, expect, it } from "vitest";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { activeCaption, captionCues, overlayVisible, overrideAfterSwitch, vttTime, writeVtt } from "./captions.ts";

const words = (texts: string[], from = 0): TranscriptWord[] => texts.map((text, index) => ({ text, start: from + index, end: from + index + 0.5 }));

describe("caption cues", () => {
  it("split a 23-word sentence into 10, 10 and 3 words", () => {
    const cues = captionCues(words(Array.from({ length: 23 }, (_, index) => (index === 22 ? "end." : `w${index}`))));
    expect(cues.map((cue) => cue.text.split(" ").length)).toEqual([10, 10, 3]);
    expect(cues[0]).toMatchObject({ startMs: 0, endMs: 9_500 });
  });

  it.each([
    ["Really?", 2],
    ["etc.", 2],
    ["Wow!", 2],
    ["Dr.", 1],
    ["so..", 1],
  ])("%s closes a caption: %i cues", (word, count) => {
    expect(captionCues(words(["one", word, "two", "three"]))).toHaveLength(count);
  });

  it("show the last started cue until 200 ms past its end", () => {
    const cues = [
      { text: "first", startMs: 1_000, endMs: 2_000 },
      { text: "second", startMs: 5_000, endMs: 6_000 },
    ];
    expect([500, 1_000, 2_200, 2_201, 5_500, 6_300].map((time) => activeCaption(cues, time))).toEqual([null, "first", "first", null, "second", null]);
  });
});

describe("the WEBVTT file", () => {
  it("begins WEBVTT and writes hh:mm:ss.mmm times, rounded and never negative", () => {
    const text = writeVtt([
      { text: "a", startMs: 1_500, endMs: 2_000 },
      { text: "b", startMs: 3_723_004, endMs: 3_724_000.4 },
    ]);
    expect(text).toBe("WEBVTT\n\n00:00:01.500 --> 00:00:02.000\na\n\n01:02:03.004 --> 01:02:04.000\nb\n");
    expect(vttTime(-40)).toBe("00:00:00.000");
  });

  it("escapes markup and arrows in cue text and keeps it on one line", () => {
    const text = writeVtt([{ text: "x --> 00:00:09.000\n\nA & <b>B</b>", startMs: 0, endMs: 1_000 }]);
    expect(text).toBe("WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nx --&gt; 00:00:09.000 A &amp; &lt;b&gt;B&lt;/b&gt;\n");
    expect(text.split("-->")).toHaveLength(2);
  });
});

describe("the overlay", () => {
  it("is off while the transcript is open, on once closed, and never for audio", () => {
    expect(overlayVisible(true, null, true)).toBe(false);
    expect(overlayVisible(true, null, false)).toBe(true);
    expect(overlayVisible(true, true, true)).toBe(true);
    expect(overlayVisible(false, true, false)).toBe(false);
  });

  it("switching to what the default gives clears the override", () => {
    // Transcript closed: switching off stores false; reopening it and switching off clears it.
    expect(overrideAfterSwitch(false, false)).toBe(false);
    expect(overrideAfterSwitch(false, true)).toBeNull();
    expect(overrideAfterSwitch(true, true)).toBe(true);
  });
});
