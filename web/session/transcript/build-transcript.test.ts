import { describe, expect, it } from "vitest";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { isAllowedTranscriptHtml } from "../data/transcript-html.ts";
import { buildTranscript, findSpokenWord, formatClock, groupSentences, nearestWord, SECTION_BLOCKS, type BuildOptions } from "./build-transcript.ts";

const OPTIONS: BuildOptions = { showSpeakers: true, showTimestamps: true, labelTemplate: "Speaker {{num}}", names: {}, colours: {} };

/** Words of one second each; `ends` lists the 1-based positions that end a sentence. */
function words(count: number, ends: number[] = [], speaker: string | number | null = "speaker_0"): TranscriptWord[] {
  return Array.from({ length: count }, (_, index) => ({
    text: ends.includes(index + 1) ? `end${index}.` : `w${index}`,
    start: index,
    end: index + 0.9,
    type: "word",
    ...(speaker === null ? {} : { speaker_id: speaker }),
  }));
}

const blockSizes = (list: TranscriptWord[]) => buildTranscript(list, OPTIONS).blocks.map((block) => block.wordTimestamps.length);
const headerOf = (list: TranscriptWord[], options: Partial<BuildOptions> = {}) => {
  const doc = new DOMParser().parseFromString(buildTranscript(list, { ...OPTIONS, ...options }).html, "text/html");
  return doc.querySelector(".transcript-header");
};

describe("blocks", () => {
  it.each([
    ["sentence ends at 20 and 41 of 45", words(45, [20, 41]), [20, 21, 4]],
    ["a sentence end before 20 words closes nothing", words(25, [10]), [25]],
    ["an ellipsis never closes", words(25, []).map((word, index) => (index === 21 ? { ...word, text: "so..." } : word)), [25]],
    ["\"e.g.\" in a short block closes nothing", words(12, []).map((word, index) => (index === 5 ? { ...word, text: "e.g." } : word)), [12]],
    ["a new speaker closes the block", [...words(3, [], "a"), ...words(2, [], "b")], [3, 2]],
    ["a word without a speaker keeps the current one", [...words(3, [], "a"), ...words(2, [], null)], [5]],
  ])("%s", (_name, list, sizes) => {
    expect(blockSizes(list)).toEqual(sizes);
  });

  it("gives each block its header, and none without speaker ids even with timestamps on", () => {
    const built = buildTranscript(words(45, [20, 41]), OPTIONS);
    expect(built.html.match(/class="transcript-header"/g)).toHaveLength(3);
    expect(buildTranscript(words(45, [20, 41], null), OPTIONS).html).not.toContain("transcript-header");
    expect(built.detectedSpeakers).toEqual(["speaker_0"]);
    expect(built.wordTimings.map((timing) => timing.blockIndex)).toEqual([...Array(20).fill(0), ...Array(21).fill(1), ...Array(4).fill(2)]);
  });
});

describe("sections", () => {
  // One block a speaker turn: every word starts a block, each with its header.
  const turns = (count: number) => Array.from({ length: count }, (_, index) => ({ text: `w${index}`, start: index, end: index + 0.5, speaker_id: index % 2 }));
  const sectionsOf = (html: string) => Array.from(new DOMParser().parseFromString(html, "text/html").body.children);

  it.each([
    [1, [1]],
    [SECTION_BLOCKS, [SECTION_BLOCKS]],
    [SECTION_BLOCKS + 1, [SECTION_BLOCKS, 1]],
    [SECTION_BLOCKS * 2 + 3, [SECTION_BLOCKS, SECTION_BLOCKS, 3]],
  ])("%d blocks make sections of %j, each block with its header and in order", (count, sizes) => {
    const sections = sectionsOf(buildTranscript(turns(count), OPTIONS).html);
    expect(sections.every((section) => section.matches("div.transcript-section"))).toBe(true);
    expect(sections.map((section) => section.querySelectorAll(":scope > p.transcript-block").length)).toEqual(sizes);
    const ids = sections.flatMap((section) => Array.from(section.children, (child) => child.id));
    expect(ids).toEqual(Array.from({ length: count }, (_, index) => [`${index}-header`, String(index)]).flat());
  });

  it("makes nothing for no words, and HTML that the cache hands back", () => {
    expect(buildTranscript([], OPTIONS).html).toBe("");
    expect(isAllowedTranscriptHtml(buildTranscript(turns(SECTION_BLOCKS + 1), OPTIONS).html)).toBe(true);
  });
});

describe("speaker labels", () => {
  it.each([
    ["speaker_2", "Speaker 3"],
    [0, "Speaker 1"],
    ["guest", "Speaker guest"],
  ])("%s is labelled %s", (id, label) => {
    expect(headerOf(words(2, [], id))?.querySelector("span")?.textContent).toBe(label);
  });

  it("uses the user's name and a valid colour, and ignores an invalid one", () => {
    const named = headerOf(words(2, [], "s1"), { names: { s1: "Dr <b>Ada</b>" }, colours: { s1: "var(--color-speaker-4)" } })!.querySelector("span")!;
    expect(named.textContent).toBe("Dr <b>Ada</b>");
    expect(named.getAttribute("style")).toBe("color: var(--color-speaker-4); font-weight: 600");
    const plain = headerOf(words(2, [], "s1"), { colours: { s1: "red" } })!.querySelector("span")!;
    expect(plain.className).toBe("transcript-speaker-default");
    expect(plain.getAttribute("style")).toBe("font-weight: 600");
    for (const colour of ["#abc", "rgb(1, 2, 3)", "hsla(10 20% 30% / 0.5)"]) {
      expect(headerOf(words(2, [], "s1"), { colours: { s1: colour } })!.querySelector("span")!.getAttribute("style")).toContain(colour);
    }
    for (const colour of ["url(x)", "rgb(1,2,3); background: red", "var(--x) !important"]) {
      expect(headerOf(words(2, [], "s1"), { colours: { s1: colour } })!.querySelector("span")!.className).toBe("transcript-speaker-default");
    }
  });

  it("shows the label, the time, or both", () => {
    const list = words(2, [], "s").map((word) => ({ ...word, start: word.start + 3725 }));
    expect(headerOf(list)?.textContent).toBe("Speaker s\u00a0\u00a0\u00a0\u00a0-\u00a0\u00a0\u00a0\u00a001:02:05");
    expect(headerOf(list, { showSpeakers: false })?.textContent).toBe("01:02:05");
    expect(headerOf(list, { showTimestamps: false })?.textContent).toBe("Speaker s");
    expect(headerOf(list, { showSpeakers: false, showTimestamps: false })).toBeNull();
  });
});

it("shows a word that is markup as text", () => {
  const built = buildTranscript([{ text: "<i>", start: 0, end: 1, speaker_id: 1 }, { text: `"it's" & more`, start: 1, end: 2 }], OPTIONS);
  expect(built.html).toContain(`<span id="1-0">&lt;i&gt; </span>`.replace("1-0", "0-0"));
  expect(built.html).toContain("&quot;it&#39;s&quot; &amp; more ");
  expect(new DOMParser().parseFromString(built.html, "text/html").querySelector("i")).toBeNull();
});

it.each([
  [12.5, 12_500],
  [999_999, 999_999_000],
  [1_000_000, 1_000_000],
  [12_500, 12_500_000],
])("reads the time %d as %d ms", (time, ms) => {
  expect(buildTranscript([{ text: "a", start: time, end: time }], OPTIONS).wordTimings[0]!.startMs).toBe(ms);
});

it.each([
  [0, "0:00"],
  [65_000, "1:05"],
  [3_599_000, "59:59"],
  [3_600_000, "01:00:00"],
])("formats %d ms as %s", (ms, text) => {
  expect(formatClock(ms)).toBe(text);
});

describe("helpers", () => {
  const list: TranscriptWord[] = ["One", "two.", "Three!", "Four?", "e.g.", "five", "six."].map((text, index) => ({ text, start: index * 2, end: index * 2 + 1 }));

  it.each([
    [{}, [[0, 1], [2, 4], [5, 6]]],
    [{ breakOnExclamation: true, breakOnQuestion: true }, [[0, 1], [2, 2], [3, 3], [4, 4], [5, 6]]],
    [{ maxWords: 2 }, [[0, 1], [2, 3], [4, 4], [5, 6]]],
  ])("groups sentences with %j", (options, spans) => {
    const groups = groupSentences(list, options);
    expect(groups.map((group) => [group.startIndex, group.endIndex])).toEqual(spans);
    expect(groups[0]).toMatchObject({ startTime: 0, endTime: 3 });
  });

  it("finds the nearest word, the first on a tie, and nothing in an empty list", () => {
    expect(nearestWord(list, 2_900)).toBe(1);
    expect(nearestWord(list, 3_000)).toBe(1);
    expect(nearestWord(list, 60_000)).toBe(6);
    expect(nearestWord([], 0)).toBeNull();
  });

  it("finds the spoken word by start and end, and none in a pause", () => {
    const timings = buildTranscript(list, OPTIONS).wordTimings;
    expect([0, 999, 1_000, 2_000, 12_999, 13_000, -1].map((ms) => findSpokenWord(timings, ms))).toEqual([0, 0, -1, 1, 6, -1, -1]);
  });
});
