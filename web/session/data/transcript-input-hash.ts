// The text that names what a built transcript came from. Besides the voice, the word count, the
// speaker maps and the display switches it holds the display language and a fingerprint of the
// words' texts and times, so a language switch or a re-transcription of the same length rebuilds.
import type { TranscriptWord } from "./transcript-word.ts";

export interface TranscriptInputs {
  voiceId: string;
  words: readonly TranscriptWord[];
  speakerNames: Record<string, string>;
  speakerColours: Record<string, string>;
  showSpeakers: boolean;
  showTimestamps: boolean;
  language: string;
}

/** FNV-1a (32 bits) over every word's text, start and end. */
export function wordsFingerprint(words: readonly TranscriptWord[]): string {
  let hash = 0x811c9dc5;
  const feed = (text: string) => {
    for (let index = 0; index < text.length; index += 1) {
      hash ^= text.charCodeAt(index);
      hash = Math.imul(hash, 0x01000193) >>> 0;
    }
  };
  for (const word of words) feed(`${word.text}\u0000${word.start}\u0000${word.end}\u0001`);
  return hash.toString(16).padStart(8, "0");
}

/** The form of the built HTML: an entry stored in an earlier form (blocks without sections) is built again. */
const HTML_FORM = "sections";

export function transcriptInputHash(inputs: TranscriptInputs): string {
  return [
    HTML_FORM,
    inputs.voiceId,
    inputs.words.length,
    JSON.stringify(inputs.speakerNames),
    JSON.stringify(inputs.speakerColours),
    inputs.showSpeakers ? "speakers" : "nospeakers",
    inputs.showTimestamps ? "times" : "notimes",
    inputs.language,
    wordsFingerprint(inputs.words),
  ].join("-");
}
