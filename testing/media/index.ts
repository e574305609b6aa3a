// Media files for tests, made when first asked for into a cache folder beside this file (never
// committed): tone audio and a small video with ffmpeg, PDFs with our own writer.
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { makeBrokenPdf, makePdf } from "./pdf.ts";

const run = promisify(execFile);

/** Length of the tone audio and the video, in seconds. */
export const MEDIA_SECONDS = 20;
/** Length of the demo's lecture recordings, in seconds. */
export const LECTURE_SECONDS = 90;

/** The web link on the first page of the test PDFs. */
export const READING_LINK = "https://reading.example/chapter-1";

export const MEDIA_CACHE_DIR = process.env.VT_MEDIA_CACHE ?? join(dirname(fileURLToPath(import.meta.url)), ".cache");

type Maker = ((path: string) => Promise<void>) & { bytes?: () => Buffer };

const lavfiTone = ["-f", "lavfi", "-i", `sine=frequency=440:sample_rate=48000:duration=${MEDIA_SECONDS}`];
// A voice-like rise and fall, so the waveform has a shape.
const lavfiLecture = ["-f", "lavfi", "-i", `aevalsrc=0.6*sin(2*PI*180*t)*(0.35+0.65*abs(sin(2*PI*0.37*t))*abs(sin(2*PI*2.1*t))):s=48000:d=${LECTURE_SECONDS}`];
const ffmpeg = (args: readonly string[]): Maker => async (path) => {
  await run("ffmpeg", ["-hide_banner", "-loglevel", "error", "-nostdin", "-y", ...args, path], { timeout: 120_000 });
};
// Written files are cheap to make: a cached copy is used only while it is what the writer makes now.
const written = (bytes: () => Buffer): Maker => Object.assign(async (path: string) => writeFileSync(path, bytes()), { bytes });

export const MEDIA_FILES = {
  "tone.wav": { type: "audio/wav", make: ffmpeg([...lavfiTone, "-ac", "1", "-ar", "16000", "-c:a", "pcm_s16le", "-f", "wav"]) },
  "tone.webm": { type: "audio/webm", make: ffmpeg([...lavfiTone, "-ac", "1", "-c:a", "libopus", "-b:a", "32k", "-f", "webm"]) },
  "tone.mp3": { type: "audio/mpeg", make: ffmpeg([...lavfiTone, "-ac", "1", "-c:a", "libmp3lame", "-b:a", "48k", "-f", "mp3"]) },
  "video.webm": {
    type: "video/webm",
    make: ffmpeg([
      // Small and fast: libvpx at its quickest setting keeps the first test run short.
      "-f", "lavfi", "-i", `testsrc=size=160x120:rate=10:duration=${MEDIA_SECONDS}`,
      ...lavfiTone,
      "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "16", "-b:v", "100k",
      "-c:a", "libopus", "-b:a", "32k", "-shortest", "-f", "webm",
    ]),
  },
  "tone-30s.webm": {
    type: "audio/webm",
    make: ffmpeg(["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30", "-ac", "1", "-c:a", "libopus", "-b:a", "32k", "-f", "webm"]),
  },
  // The lecture recordings as the desktop makes them: AAC audio, H.264 video.
  "lecture.m4a": { type: "audio/mp4", make: ffmpeg([...lavfiLecture, "-ac", "1", "-c:a", "aac", "-b:a", "48k", "-movflags", "+faststart", "-f", "mp4"]) },
  "lecture.mp4": {
    type: "video/mp4",
    make: ffmpeg([
      "-f", "lavfi", "-i", `testsrc=size=320x180:rate=15:duration=${LECTURE_SECONDS}`,
      ...lavfiLecture,
      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-profile:v", "baseline",
      "-c:a", "aac", "-b:a", "48k", "-ac", "1", "-shortest", "-movflags", "+faststart", "-f", "mp4",
    ]),
  },
  "one-page.pdf": { type: "application/pdf", make: written(() => makePdf([{ text: "Page 1 of 1", link: READING_LINK }])) },
  "three-pages.pdf": { type: "application/pdf", make: written(() => makePdf([{ text: "Page 1 of 3", link: READING_LINK }, "Page 2 of 3", "Page 3 of 3"])) },
  "broken.pdf": { type: "application/pdf", make: written(makeBrokenPdf) },
} as const satisfies Record<string, { type: string; make: Maker }>;

export type MediaName = keyof typeof MEDIA_FILES;

const pending = new Map<MediaName, Promise<string>>();

/** The path of the named file, made first when the cache lacks it. */
export function mediaFile(name: MediaName): Promise<string> {
  let made = pending.get(name);
  if (!made) {
    made = (async () => {
      const path = join(MEDIA_CACHE_DIR, name);
      const maker: Maker = MEDIA_FILES[name].make;
      if (existsSync(path) && (!maker.bytes || readFileSync(path).equals(maker.bytes()))) return path;
      mkdirSync(MEDIA_CACHE_DIR, { recursive: true });
      // Made under a process-unique name and moved in whole, so a parallel test never reads half a file.
      const partial = join(MEDIA_CACHE_DIR, `.${process.pid}-${name}`);
      await maker(partial);
      renameSync(partial, path);
      return path;
    })();
    made.catch(() => pending.delete(name));
    pending.set(name, made);
  }
  return made;
}

export const mediaType = (name: MediaName): string => MEDIA_FILES[name].type;
