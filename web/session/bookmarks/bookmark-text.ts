// What a bookmark shows: the sentence around its word (its own word, or the one nearest its time)
// and the time to seek to.
import { wordTimeMs, type TranscriptWord } from "../data/transcript-word.ts";
import { groupSentences, nearestWord, type SentenceGroup } from "../transcript/build-transcript.ts";

export interface BookmarkText {
  /** The sentence, or the word alone; null without a word. */
  text: string | null;
  /** The word's start, else the bookmark's own time. */
  timeMs: number;
}

const joined = (words: readonly TranscriptWord[]) => words.map((word) => word.text).join(" ").trim();

/** The group holding the word at `index` (groups are in word order). */
function groupOf(groups: readonly SentenceGroup[], index: number): SentenceGroup | undefined {
  let low = 0;
  let high = groups.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const group = groups[middle]!;
    if (index < group.startIndex) high = middle - 1;
    else if (index > group.endIndex) low = middle + 1;
    else return group;
  }
  return undefined;
}

/** The sentences of a transcript, grouped once for every bookmark shown. */
export const sentencesOf = (words: readonly TranscriptWord[]): SentenceGroup[] => groupSentences(words);

export function bookmarkText(words: readonly TranscriptWord[], wordIndex: number | null, timestamp: number, sentences: readonly SentenceGroup[] = sentencesOf(words)): BookmarkText {
  const index = wordIndex ?? nearestWord(words, timestamp);
  const word = index === null ? undefined : words[index];
  if (index === null || !word) return { text: null, timeMs: timestamp };
  const group = groupOf(sentences, index);
  return { text: group ? joined(group.words) : String(word.text ?? "").trim(), timeMs: wordTimeMs(word.start) };
}
