// Captions made from the transcript: short sentences as cues, the cue shown at a playback time,
// the WEBVTT text of the caption track, and whether the overlay shows.
import { wordTimeMs, type TranscriptWord } from "../data/transcript-word.ts";
import { groupSentences } from "../transcript/build-transcript.ts";

export interface CaptionCue {
  text: string;
  startMs: number;
  endMs: number;
}

export const CAPTION_MAX_WORDS = 10;
/** A caption stays this long past its end before the overlay empties. */
export const CAPTION_LINGER_MS = 200;

export function captionCues(words: readonly TranscriptWord[]): CaptionCue[] {
  return groupSentences(words, { maxWords: CAPTION_MAX_WORDS, breakOnExclamation: true, breakOnQuestion: true }).map((group) => ({
    text: group.words.map((word) => word.text).join(" ").trim(),
    startMs: wordTimeMs(group.startTime),
    endMs: wordTimeMs(group.endTime),
  }));
}

/** The text of the last cue started by `timeMs`, unless it ended more than 200 ms before. */
export function activeCaption(cues: readonly CaptionCue[], timeMs: number): string | null {
  let low = 0;
  let high = cues.length - 1;
  let found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (cues[middle]!.startMs <= timeMs) {
      found = middle;
      low = middle + 1;
    } else high = middle - 1;
  }
  const cue = cues[found];
  if (!cue || timeMs > cue.endMs + CAPTION_LINGER_MS) return null;
  return cue.text;
}

const two = (value: number) => String(value).padStart(2, "0");

/** hh:mm:ss.mmm of a millisecond value, rounded and never negative. */
export function vttTime(ms: number): string {
  const total = Math.max(0, Math.round(Number.isFinite(ms) ? ms : 0));
  const hours = Math.floor(total / 3_600_000);
  const minutes = Math.floor((total % 3_600_000) / 60_000);
  const seconds = Math.floor((total % 60_000) / 1000);
  return `${two(hours)}:${two(minutes)}:${two(seconds)}.${String(total % 1000).padStart(3, "0")}`;
}

/**
 * Cue text as WEBVTT reads it literally: one line, with "&", "<" and ">" escaped (which also
 * breaks up "-->"), so a word can neither end the cue nor add markup or timings.
 */
export function vttCueText(text: string): string {
  return text.replace(/\s+/g, " ").trim().replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

export function writeVtt(cues: readonly CaptionCue[]): string {
  const blocks = cues.map((cue) => `${vttTime(cue.startMs)} --> ${vttTime(cue.endMs)}\n${vttCueText(cue.text)}`);
  return ["WEBVTT", ...blocks].join("\n\n") + "\n";
}

/** The default rule: on exactly while the transcript is not open (popped out counts as open). */
export const defaultOverlayOn = (transcriptOpen: boolean): boolean => !transcriptOpen;

export function overlayVisible(isVideo: boolean, override: boolean | null, transcriptOpen: boolean): boolean {
  if (!isVideo) return false;
  return override ?? defaultOverlayOn(transcriptOpen);
}

/** The override after the switch is set to `shown`: cleared when that is what the default gives. */
export const overrideAfterSwitch = (shown: boolean, transcriptOpen: boolean): boolean | null => (shown === defaultOverlayOn(transcriptOpen) ? null : shown);
