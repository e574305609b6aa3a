// The demo library's recordings: every media session of the demo seed plays a generated
// lecture (the first one as video), with a transcript of several speakers that fits it.
import type { Feature } from "../feature.ts";
import { LECTURE_SECONDS } from "../../media/index.ts";
import { uploadsData } from "./uploads.ts";
import { seedVoiceVersion } from "./voices.ts";

const LECTURE = [
  ["0", "Good morning everyone, and welcome back to the course."],
  ["0", "Today we continue where we stopped last week, with a short review first."],
  ["1", "Could you go over the definition again? I missed part of it."],
  ["0", "Of course. The key idea is that every step depends only on the one before it."],
  ["0", "Keep that in mind, because the whole argument rests on it."],
  ["2", "So the example from the reading follows the same pattern?"],
  ["0", "Exactly. Let us work through it together on the board."],
  ["1", "Is this going to be on the exam?"],
  ["0", "Questions like this one will be, yes. Practise the method, not the answer."],
  ["2", "That makes sense. Thank you."],
  ["0", "Good. For next time, read the second chapter and try the first five problems."],
] as const;

/** Words spread over `seconds`, each sentence by its speaker, with small pauses between sentences. */
export function lectureWords(seconds: number): { text: string; start: number; end: number; type: string; speaker_id: string }[] {
  const words = LECTURE.flatMap(([speaker, sentence]) => sentence.split(" ").map((text, index, all) => ({ text, speaker, last: index === all.length - 1 })));
  const step = seconds / words.length;
  return words.map((word, index) => ({
    text: word.text,
    start: Number((index * step).toFixed(3)),
    end: Number(((index + (word.last ? 0.6 : 0.92)) * step).toFixed(3)),
    type: "word",
    speaker_id: `speaker_${word.speaker}`,
  }));
}

export const demoMediaFeature: Feature = {
  name: "demo-media",
  routes() {},
  seed(state, seed) {
    if (seed !== "demo") return;
    let videoGiven = false;
    for (const session of state.sessions.filter((item) => item.id.startsWith("demo-session-"))) {
      const media = session.uploads.find((upload) => upload.type !== "vt-document" && upload.deletedAt === null);
      if (!media) continue;
      const video: boolean = !videoGiven && media.mimeType.startsWith("video/");
      videoGiven ||= video;
      if (!video && media.mimeType.startsWith("video/")) media.mimeType = "audio/mp4";
      media.duration = LECTURE_SECONDS * 1000;
      uploadsData(state).files.set(media.id, video ? "lecture.mp4" : "lecture.m4a");
      seedVoiceVersion(state, media.id, "default", lectureWords(LECTURE_SECONDS));
    }
  },
};
