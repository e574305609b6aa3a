// The values of the session details rows.
import type { TranscriptWord } from "../data/transcript-word.ts";

/** "2h 3m" from an hour, "1m 1s" from a minute, "59s" below; null for no or a zero duration. */
export function formatDetailDuration(ms: number | null | undefined): string | null {
  if (!ms || ms <= 0) return null;
  const seconds = Math.floor(ms / 1000);
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  if (hours > 0) return `${hours}h ${minutes}m`;
  if (minutes > 0) return `${minutes}m ${seconds % 60}s`;
  return `${seconds}s`;
}

/** The number of distinct speaker ids among the words that have one; null for no words. */
export function countSpeakers(words: readonly TranscriptWord[]): number | null {
  if (words.length === 0) return null;
  const ids = new Set<string>();
  for (const word of words) if (word.speaker_id !== undefined && word.speaker_id !== null && word.speaker_id !== "") ids.add(String(word.speaker_id));
  return ids.size;
}

export const SUPPLEMENTARY_TYPE = "vt-supplementary";
