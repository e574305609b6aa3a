import { describe, expect, it } from "vitest";
import { buildTranscript, type BuildOptions } from "./build-transcript.ts";
import { lastStartedWord, WordMarker } from "./word-marker.ts";

const OPTIONS: BuildOptions = { showSpeakers: true, showTimestamps: false, labelTemplate: "Speaker {{num}}", names: {}, colours: {} };

// Twelve words of half a second at each whole second, a new speaker (and block) every four.
const WORDS = Array.from({ length: 12 }, (_, index) => ({ text: `w${index}`, start: index, end: index + 0.5, speaker_id: `s${Math.floor(index / 4)}` }));

function marked() {
  const built = buildTranscript(WORDS, OPTIONS);
  const container = document.createElement("div");
  container.innerHTML = built.html;
  const marker = new WordMarker(container, built.wordTimings);
  const spoken = () => Array.from(container.querySelectorAll("[data-spoken='true']"), (node) => node.id);
  const active = () => Array.from(container.querySelectorAll("[data-active-word='true']"), (node) => node.id);
  return { marker, spoken, active };
}

const upTo = (last: number) => Array.from({ length: last + 1 }, (_, index) => index).flatMap((index) => [...(index % 4 === 0 ? [`${index / 4}-header`] : []), `${Math.floor(index / 4)}-${index}`]);

describe("marking the spoken words", () => {
  it.each([
    ["in a word", [10_200], 10],
    ["in a pause, the word before it", [5_700], 5],
    ["back into a word", [10_200, 2_200], 2],
    ["back into a pause", [10_200, 2_700], 2],
    ["back into a pause before a new speaker", [10_200, 3_800], 3],
    ["back before the first word", [10_200, -1], -1],
    ["forward again after a seek back", [10_200, 1_700, 6_100], 6],
    ["past the end", [60_000], 11],
  ])("%s", (_name, times, last) => {
    const { marker, spoken, active } = marked();
    for (const time of times) marker.mark(time);
    expect(spoken()).toEqual(upTo(last));
    expect(active()).toEqual(last < 0 ? [] : [`${Math.floor(last / 4)}-${last}`]);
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
