// The transcript as one HTML string of speaker blocks of word spans, grouped in sections, with the
// timing list that marking reads; and the two helpers over a word list that other panels share.
import type { WordTiming } from "../data/transcript-cache.ts";
import { wordTimeMs, type TranscriptWord } from "../data/transcript-word.ts";

/** A block closes after a sentence end once it holds this many words. */
const MIN_BLOCK_WORDS = 20;
/**
 * Blocks are grouped in sections of this many, and only sections skip rendering off screen: the
 * browser checks each such element's visibility in every frame that renders, so a tenth as many
 * elements to check; and a section small enough that the few on screen repaint quickly.
 */
export const SECTION_BLOCKS = 10;
const NBSP4 = "\u00a0\u00a0\u00a0\u00a0";

export interface BuildOptions {
  showSpeakers: boolean;
  showTimestamps: boolean;
  /** "Speaker {{num}}" in the display language. */
  labelTemplate: string;
  names: Record<string, string>;
  colours: Record<string, string>;
}

export interface TranscriptBlock {
  speakerId: string | null;
  speakerNum: string | null;
  speakerTime: string;
  speakerColourIndex: number;
  blockIndex: number;
  wordTimestamps: { globalIndex: number; startMs: number; endMs: number }[];
}

export interface BuiltTranscript {
  html: string;
  blocks: TranscriptBlock[];
  detectedSpeakers: string[];
  wordTimings: WordTiming[];
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

const FUNCTIONAL_COLOUR = /^(rgb|rgba|hsl|hsla)\([0-9 .,%/]*\)$/;

/** Hex, a CSS variable reference, or an rgb/hsl form with nothing but numbers inside. */
export function isValidColour(colour: string): boolean {
  const value = colour.trim();
  return /^#[0-9a-fA-F]{3,8}$/.test(value) || /^var\(--[a-zA-Z0-9-]+\)$/.test(value) || FUNCTIONAL_COLOUR.test(value);
}

/** The number shown for a speaker id: n + 1 for a number or trailing digits, else the id itself. */
export function speakerNumber(id: string | number): string {
  if (typeof id === "number") return String(id + 1);
  const digits = /(\d+)$/.exec(id);
  return digits ? String(Number(digits[1]) + 1) : id;
}

/** The number of a speaker's name field placeholder: trailing digits + 1, or 1. */
export function speakerFieldNumber(id: string): string {
  const digits = /(\d+)$/.exec(id);
  return digits ? String(Number(digits[1]) + 1) : "1";
}

const two = (value: number) => String(value).padStart(2, "0");

/** m:ss, or hh:mm:ss from one hour on. */
export function formatClock(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  return hours > 0 ? `${two(hours)}:${two(minutes)}:${two(seconds)}` : `${minutes}:${two(seconds)}`;
}

const endsSentence = (text: string) => text.endsWith(".") && !text.endsWith("..");

export function buildTranscript(words: readonly TranscriptWord[], options: BuildOptions): BuiltTranscript {
  const parts: string[] = [];
  const blocks: TranscriptBlock[] = [];
  const detectedSpeakers: string[] = [];
  const wordTimings: WordTiming[] = [];
  let speaker: string | number | undefined;
  let open: { globalIndex: number; startMs: number; endMs: number; text: string }[] = [];
  let section: string[] = [];

  const closeSection = () => {
    if (section.length > 0) parts.push(`<div class="transcript-section">${section.join("")}</div>`);
    section = [];
  };

  const close = () => {
    if (open.length === 0) return;
    const blockIndex = blocks.length;
    const key = speaker === undefined ? null : String(speaker);
    if (key !== null && !detectedSpeakers.includes(key)) detectedSpeakers.push(key);
    const speakerNum = speaker === undefined ? null : speakerNumber(speaker);
    const customName = key !== null ? options.names[key]?.trim() : undefined;
    const label = customName ? customName : options.labelTemplate.replace("{{num}}", speakerNum ?? "");
    const speakerTime = formatClock(open[0]!.startMs);
    if (key !== null && (options.showSpeakers || options.showTimestamps)) {
      let header = "";
      if (options.showSpeakers) {
        const colour = options.colours[key];
        header +=
          colour !== undefined && isValidColour(colour)
            ? `<span style="color: ${escapeHtml(colour.trim())}; font-weight: 600">${escapeHtml(label)}</span>`
            : `<span class="transcript-speaker-default" style="font-weight: 600">${escapeHtml(label)}</span>`;
      }
      if (options.showTimestamps) header += (options.showSpeakers ? `${NBSP4}-${NBSP4}` : "") + speakerTime;
      section.push(`<p id="${blockIndex}-header" class="transcript-header">${header}</p>`);
    }
    section.push(`<p id="${blockIndex}" class="transcript-block">${open.map((word) => `<span id="${blockIndex}-${word.globalIndex}">${escapeHtml(word.text)} </span>`).join("")}</p>`);
    blocks.push({
      speakerId: key,
      speakerNum,
      speakerTime,
      speakerColourIndex: key === null ? 0 : detectedSpeakers.indexOf(key) % 10,
      blockIndex,
      wordTimestamps: open.map(({ globalIndex, startMs, endMs }) => ({ globalIndex, startMs, endMs })),
    });
    for (const word of open) wordTimings.push({ globalIndex: word.globalIndex, startMs: word.startMs, endMs: word.endMs, blockIndex });
    open = [];
    if (blocks.length % SECTION_BLOCKS === 0) closeSection();
  };

  words.forEach((word, globalIndex) => {
    const id = word.speaker_id;
    const hasSpeaker = id !== undefined && id !== null && id !== "";
    if (hasSpeaker && speaker !== undefined && String(id) !== String(speaker) && open.length > 0) close();
    else if (hasSpeaker && speaker === undefined && open.length > 0) close();
    if (hasSpeaker) speaker = id;
    const text = String(word.text ?? "");
    open.push({ globalIndex, startMs: wordTimeMs(word.start), endMs: wordTimeMs(word.end), text });
    if (endsSentence(text) && open.length >= MIN_BLOCK_WORDS) close();
  });
  close();
  closeSection();
  return { html: parts.join(""), blocks, detectedSpeakers, wordTimings };
}

export interface SentenceGroup {
  startIndex: number;
  endIndex: number;
  startTime: number;
  endTime: number;
  words: TranscriptWord[];
}

export interface GroupOptions {
  maxWords?: number;
  breakOnExclamation?: boolean;
  breakOnQuestion?: boolean;
}

export function groupSentences(words: readonly TranscriptWord[], options: GroupOptions = {}): SentenceGroup[] {
  const groups: SentenceGroup[] = [];
  let startIndex = 0;
  words.forEach((word, index) => {
    const text = word.text ?? "";
    const count = index - startIndex + 1;
    const closes =
      (endsSentence(text) && text.length > 3) ||
      (options.breakOnExclamation === true && text.endsWith("!")) ||
      (options.breakOnQuestion === true && text.endsWith("?")) ||
      (options.maxWords !== undefined && count >= options.maxWords) ||
      index === words.length - 1;
    if (!closes) return;
    const members = words.slice(startIndex, index + 1);
    groups.push({ startIndex, endIndex: index, startTime: members[0]!.start, endTime: word.end, words: members });
    startIndex = index + 1;
  });
  return groups;
}

/** The index of the word whose start is nearest the time (the first on a tie); null when none. */
export function nearestWord(words: readonly TranscriptWord[], timeMs: number): number | null {
  let best: number | null = null;
  let bestDistance = Infinity;
  words.forEach((word, index) => {
    const distance = Math.abs(wordTimeMs(word.start) - timeMs);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  });
  return best;
}

/** Position in the timing list of the word with start ≤ time < end; -1 in a pause. */
export function findSpokenWord(timings: readonly WordTiming[], timeMs: number): number {
  let low = 0;
  let high = timings.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const word = timings[middle]!;
    if (timeMs < word.startMs) high = middle - 1;
    else if (timeMs >= word.endMs) low = middle + 1;
    else return middle;
  }
  return -1;
}
