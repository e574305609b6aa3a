// A three-hour lecture for one user, for the transcript benchmark and browser tests: one audio
// upload of Opus in WebM made by ffmpeg (a voice-like tone, made once into the media cache) and a
// transcript of 30,000 words in sentences, with four speakers taking turns.
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, renameSync, rmSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { MEDIA_CACHE_DIR } from "../media/index.ts";
import { seedVoiceVersion } from "./features/voices.ts";
import type { ServerSession } from "./records.ts";
import { fileUpload, session as sessionRecord } from "./seed.ts";
import type { FakeServiceControl } from "./service.ts";

const run = promisify(execFile);

export const LONG_SESSION_SECONDS = 3 * 60 * 60;
export const LONG_SESSION_WORDS = 30_000;
const SPEAKERS = 4;
const VOCABULARY = "the cell membrane controls what enters and leaves while proteins carry signals across it so every part of the cell can respond to change".split(" ");
const FILE_NAME = `long-session-${LONG_SESSION_SECONDS}s.webm`;
/** The voice-like tone's exact period in seconds (see longSessionAudio). */
const PERIOD_SECONDS = 50;

export interface LongSessionWord {
  text: string;
  start: number;
  end: number;
  speaker_id: string;
}

/** The words: evenly spread over the recording, sentences of 6 to 17 words, a new speaker every 3 sentences. */
export function longSessionWords(count = LONG_SESSION_WORDS, seconds = LONG_SESSION_SECONDS): LongSessionWord[] {
  const step = seconds / count;
  const words: LongSessionWord[] = [];
  let sentence = 0;
  let inSentence = 0;
  for (let index = 0; index < count; index += 1) {
    const length = 6 + ((sentence * 7) % 12);
    inSentence += 1;
    const ends = inSentence >= length || index === count - 1;
    const text = VOCABULARY[(index * 5 + sentence) % VOCABULARY.length]!;
    words.push({ text: ends ? `${text}.` : text, start: Number((index * step).toFixed(3)), end: Number((index * step + step * 0.8).toFixed(3)), speaker_id: `speaker_${Math.floor(sentence / 3) % SPEAKERS}` });
    if (ends) {
      sentence += 1;
      inSentence = 0;
    }
  }
  return words;
}

/** The recording's loudness at a time (s): the amplitude envelope of the voice-like tone below. */
export function longSessionEnvelope(seconds: number): number {
  return 0.6 * (0.35 + 0.65 * Math.abs(Math.sin(2 * Math.PI * 0.37 * seconds)) * Math.abs(Math.sin(2 * Math.PI * 2.1 * seconds)));
}

const pending = new Map<string, Promise<string>>();

/**
 * The recording's file in the media cache, made when missing: mono Opus at 16 kb/s from an 8 kHz
 * voice-like rise and fall, so the waveform has a shape. The signal repeats exactly every 50 s
 * (9,000 cycles of the tone, 37 and 210 half-cycles of the two envelopes), so one period is
 * made and looped, and encoded at the quickest setting: about 20 s of one processor to make,
 * where the whole signal at the default setting took about 100 s.
 */
export function longSessionAudio(): Promise<string> {
  let made = pending.get(FILE_NAME);
  if (!made) {
    made = (async () => {
      const path = join(MEDIA_CACHE_DIR, FILE_NAME);
      if (existsSync(path)) return path;
      mkdirSync(MEDIA_CACHE_DIR, { recursive: true });
      const partial = join(MEDIA_CACHE_DIR, `.${process.pid}-${FILE_NAME}`);
      const period = join(MEDIA_CACHE_DIR, `.${process.pid}-long-session-period.wav`);
      const voice = `aevalsrc=0.6*sin(2*PI*180*t)*(0.35+0.65*abs(sin(2*PI*0.37*t))*abs(sin(2*PI*2.1*t))):s=8000:d=${PERIOD_SECONDS}`;
      const ffmpeg = (args: string[]) => run("ffmpeg", ["-hide_banner", "-loglevel", "error", "-nostdin", "-y", ...args], { timeout: 600_000 });
      try {
        await ffmpeg(["-f", "lavfi", "-i", voice, "-c:a", "pcm_s16le", "-f", "wav", period]);
        await ffmpeg(["-stream_loop", "-1", "-i", period, "-t", String(LONG_SESSION_SECONDS), "-ac", "1", "-c:a", "libopus", "-b:a", "16k", "-application", "voip", "-compression_level", "0", "-f", "webm", partial]);
      } finally {
        rmSync(period, { force: true });
      }
      renameSync(partial, path);
      return path;
    })();
    made.catch(() => pending.delete(FILE_NAME));
    pending.set(FILE_NAME, made);
  }
  return made;
}

/** Adds the session ("long-session" unless named) for the user; its audio is made on first download. */
export function addLongSession(service: Pick<FakeServiceControl, "state" | "storage">, userId: string, id = "long-session"): ServerSession {
  const at = Date.parse("2025-03-03T09:00:00.000Z");
  const uploadId = `${id}-upload`;
  const upload = { ...fileUpload(id, uploadId, at, "audio", LONG_SESSION_SECONDS * 1_000), type: "vt-desktop-recording", filename: "recording.webm", mimeType: "audio/webm" };
  const session = sessionRecord(id, userId, "Three-hour lecture", at, { uploads: [upload] });
  service.state.sessions.push(session);
  // Stored ahead of the media route, which then serves this object instead of a named test file.
  service.storage.put(`uploads/${uploadId}`, { contentType: "audio/webm", bytes: longSessionAudio });
  seedVoiceVersion(service.state, uploadId, "default", longSessionWords());
  return session;
}
