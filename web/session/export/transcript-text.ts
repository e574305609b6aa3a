// The transcript as plain text: the title underlined with "=", then the words as the service
// spaced them, with a "[Speaker N]" line at each change of speaker.
import type { TranscriptWord } from "../data/transcript-word.ts";
import { saveBlob } from "./save-file.ts";

/** Speakers count from 1: a numeric id or a text id's trailing number, plus one. */
export function speakerNumber(id: string | number): string {
  if (typeof id === "number") return String(id + 1);
  const digits = /(\d+)$/.exec(id)?.[1];
  return digits === undefined ? id : String(Number(digits) + 1);
}

export function transcriptText(words: readonly TranscriptWord[], title: string): string {
  let text = `${title}\n${"=".repeat(title.length)}\n\n`;
  let lastSpeaker: string | number | undefined;
  for (const word of words) {
    const speaker = word.speaker_id;
    if (speaker !== undefined && speaker !== null && speaker !== "" && speaker !== lastSpeaker) {
      text += `\n[Speaker ${speakerNumber(speaker)}]\n`;
      lastSpeaker = speaker;
    }
    text += word.text;
  }
  return text;
}

export async function exportTranscriptText(words: readonly TranscriptWord[], title: string): Promise<void> {
  await saveBlob(new Blob([transcriptText(words, title)], { type: "text/plain;charset=utf-8" }), `${title}.txt`);
}
