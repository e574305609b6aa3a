import { describe, expect, it } from "vitest";
import { buildTranscript, type BuildOptions } from "./build-transcript.ts";
import { lastStartedWord, WordMarker } from "./word-marker.ts";

const OPTIONS: BuildOptions = { showSpeakers: true, showTimestamps: false, labelTemplate: "Speaker {{num}}", names: {}, colours: {} };

// Words of half a second at each whole second, a new speaker (and block) every four.
const wordsOf = (count: number) => Array.from({ length: count }, (_, index) => ({ text: `w${index}`, start: index, end: index + 0.5, speaker_id: `s${Math.floor(index / 4)}` }));
const WORDS = wordsOf(12);

function marked(words = WORDS) {
  const built = buildTranscript(words, OPTIONS);
  const container = document.createElement("div");
  container.innerHTML = built.html;
  const marker = new WordMarker(container, built.wordTimings);
  // Spoken as the reader sees it: the word or header, or a section or block around it, is marked.
  const spoken = () => Array.from(container.querySelectorAll("p.transcript-header, p.transcript-block > span"), (node) => node.closest("[data-spoken='true']") && node.id).filter(Boolean);
  const active = () => Array.from(container.querySelectorAll("[data-active-word='true']"), (node) => node.id);
  const marks = () => container.querySelectorAll("[data-spoken]").length;
  return { marker, spoken, active, marks };
}

const upTo = (last: number) => Array.from({ length: last + 1 }, (_, index) => index).flatMap((index) => [...(index % 4 === 0 ? [`${index / 4}-header`] : []), `${Math.floor(index / 4)}-${index}`]);

// One section of three blocks, and 26 blocks of four words: sections of ten blocks, the last of six.
const ONE_SECTION = 12;
const SECTIONS = 104;

describe("marking the spoken words", () => {
  it.each([
    ["in a word", ONE_SECTION, [10_200], 10],
    ["in a pause, the word before it", ONE_SECTION, [5_700], 5],
    ["back into a word", ONE_SECTION, [10_200, 2_200], 2],
    ["back into a pause", ONE_SECTION, [10_200, 2_700], 2],
    ["back into a pause before a new speaker", ONE_SECTION, [10_200, 3_800], 3],
    ["back before the first word", ONE_SECTION, [10_200, -1], -1],
    ["forward again after a seek back", ONE_SECTION, [10_200, 1_700, 6_100], 6],
    ["past the end", ONE_SECTION, [60_000], 11],
    ["into the second section", SECTIONS, [90_200], 90],
    ["to the last word of a section", SECTIONS, [39_100], 39],
    ["to the first word of a section", SECTIONS, [40_100], 40],
    ["to the end of the last section", SECTIONS, [200_000], 103],
    ["back across sections", SECTIONS, [103_000, 45_300], 45],
    ["back to the last word of a section", SECTIONS, [103_000, 79_000], 79],
    ["back across sections into the first block", SECTIONS, [90_000, 1_200], 1],
    ["back across sections before the first word", SECTIONS, [90_000, -1], -1],
    ["playing on across a section's end", SECTIONS, [37_000, 38_000, 39_000, 40_000, 41_000], 41],
    ["forward, back and forward across sections", SECTIONS, [85_000, 12_000, 60_700, 61_000, 99_000, 40_000], 40],
  ])("%s", (_name, count, times, last) => {
    const { marker, spoken, active, marks } = marked(wordsOf(count));
    for (const time of times) marker.mark(time);
    expect(spoken()).toEqual(upTo(last));
    expect(active()).toEqual(last < 0 ? [] : [`${Math.floor(last / 4)}-${last}`]);
    // A spoken block carries one mark for all its words: one for it and one for its header, and the
    // words of the block being spoken, not one per word.
    expect(marks()).toBeLessThanOrEqual(2 * Math.ceil((last + 1) / 4) + 4);
  });

  it("answers the active word, and none before the first", () => {
    const { marker } = marked();
    expect(marker.mark(-5)).toBeNull();
    expect(marker.mark(4_600)?.id).toBe("1-4");
  });
});

it.each([
  [-1, -1],
  [0, 0],
  [499, 0],
  [700, 0],
  [1_000, 1],
  [11_000, 11],
  [99_000, 11],
])("the last word started by %d ms is %d", (time, index) => {
  expect(lastStartedWord(buildTranscript(WORDS, OPTIONS).wordTimings, time)).toBe(index);
});
