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
// Written to a pipe, which the WebM muxer cannot seek back on: the header keeps no duration, as
// in a recorder's live output.
const ffmpegPiped = (args: readonly string[]): Maker => async (path) => {
  const { stdout } = await run("ffmpeg", ["-hide_banner", "-loglevel", "error", "-nostdin", ...args, "pipe:1"], { timeout: 120_000, encoding: "buffer", maxBuffer: 64 * 1024 * 1024 });
  writeFileSync(path, stdout);
};
// A few seconds of WebM whose header declares `seconds`: a long file without the bytes of one.
const webmDeclaring = (seconds: number): Maker => async (path) => {
  await ffmpeg(["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "1", "-c:a", "libopus", "-b:a", "32k", "-f", "webm"])(path);
  const bytes = readFileSync(path);
  // The Duration element of the segment's Info: ID 0x4489, size 8, a double in milliseconds.
  const info = bytes.indexOf(Buffer.from([0x15, 0x49, 0xa9, 0x66]));
  const at = info < 0 ? -1 : bytes.indexOf(Buffer.from([0x44, 0x89, 0x88]), info);
  if (at < 0) throw new Error("no 8-byte Duration element in the WebM header");
  bytes.writeDoubleBE(seconds * 1_000, at + 3);
  writeFileSync(path, bytes);
};
// Written files are cheap to make: a cached copy is used only while it is what the writer makes now.
const written = (bytes: () => Buffer): Maker => Object.assign(async (path: string) => writeFileSync(path, bytes()), { bytes });

/** `seconds` of digital silence: 16-bit mono PCM at 48 kHz. */
function silentWav(seconds: number): Buffer {
  const data = seconds * 48_000 * 2;
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "latin1");
  header.writeUInt32LE(36 + data, 4);
  header.write("WAVEfmt ", 8, "latin1");
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(48_000, 24);
  header.writeUInt32LE(96_000, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36, "latin1");
  header.writeUInt32LE(data, 40);
  return Buffer.concat([header, Buffer.alloc(data)]);
}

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
  "tone-no-duration.webm": {
    type: "audio/webm",
    make: ffmpegPiped([...lavfiTone, "-ac", "1", "-c:a", "libopus", "-b:a", "32k", "-f", "webm"]),
  },
  "declared-10801s.webm": { type: "audio/webm", make: webmDeclaring(10_801) },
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
  // A microphone that hears nothing, for the browser's file-fed fake capture.
  "silence.wav": { type: "audio/wav", make: written(() => silentWav(2)) },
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
