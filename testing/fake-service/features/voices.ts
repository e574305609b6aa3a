// Reading voices: an upload's voice list, its voice versions (a version asked for appears after
// a few requests, as the service makes it), the audio of a version, voice samples and speaking a
// text as Base64 MP3.
import { readFile } from "node:fs/promises";
import { HttpError, ok } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import type { FakeState } from "../state.ts";
import { mediaFile } from "../../media/index.ts";
import { mediaUrl, visibleUpload } from "./uploads.ts";

export const VOICE_CATALOGUE = [
  { voiceId: "default", name: "Original recording", description: "The recording's own voice", accents: [] },
  { voiceId: "voice-ava", name: "Ava", description: "Calm and clear", accents: ["American"] },
  { voiceId: "voice-leo", name: "Leo", description: "Warm and steady", accents: ["British"] },
] as const;

const SAMPLE_COUNT = 18;
const TTS_MAX_LENGTH = 5000;

export interface FakeVoiceVersion {
  id: string;
  alignmentJson: unknown[];
  /** Requests still answered with nothing before the version exists. */
  pendingRequests: number;
}

interface VoicesData {
  /** Upload id → voice id → version (present once asked for or seeded). */
  versions: Map<string, Map<string, FakeVoiceVersion>>;
  /** How many requests a newly asked-for version stays absent. */
  readyAfterRequests: number;
  nextVersion: number;
}

export const voicesData = (state: FakeState) => state.feature<VoicesData>("voices", () => ({ versions: new Map(), readyAfterRequests: 3, nextVersion: 1 }));

const SENTENCES = [
  "Today we look at how cells divide.",
  "Mitosis has four main phases.",
  "First the chromosomes condense and become visible.",
  "Then they line up in the middle of the cell.",
  "The copies are pulled apart to opposite ends.",
  "Finally the cell splits into two daughter cells.",
];

/** Words spread evenly over `seconds`, in seconds, two speakers taking turns by sentence. */
export function wordsFitting(seconds: number): { text: string; start: number; end: number; type: string; speaker_id: string }[] {
  const words = SENTENCES.flatMap((sentence, index) => sentence.split(" ").map((text) => ({ text, speaker: String(index % 2) })));
  const step = seconds / words.length;
  return words.map((word, index) => ({
    text: word.text,
    start: Number((index * step).toFixed(3)),
    end: Number(((index + 0.9) * step).toFixed(3)),
    type: "word",
    speaker_id: word.speaker,
  }));
}

function versionsOf(state: FakeState, uploadId: string): Map<string, FakeVoiceVersion> {
  const all = voicesData(state).versions;
  let versions = all.get(uploadId);
  if (!versions) {
    versions = new Map();
    all.set(uploadId, versions);
  }
  return versions;
}

function addVersion(state: FakeState, uploadId: string, voiceId: string, pendingRequests: number, alignmentJson: unknown[] = wordsFitting(20)): FakeVoiceVersion {
  const data = voicesData(state);
  const version = { id: `voice-version-${data.nextVersion++}`, alignmentJson, pendingRequests };
  versionsOf(state, uploadId).set(voiceId, version);
  return version;
}

/** A ready version of the upload's voice with these words (seeds of other features). */
export const seedVoiceVersion = (state: FakeState, uploadId: string, voiceId: string, alignmentJson: unknown[]): FakeVoiceVersion => addVersion(state, uploadId, voiceId, 0, alignmentJson);

const statusOf = (version: FakeVoiceVersion | undefined) => (version === undefined ? "not-made" : version.pendingRequests > 0 ? "processing" : "ready");

export const voicesFeature: Feature = {
  name: "voices",
  routes(table, service) {
    const { state } = service;

    table.get("/self/uploads/:id/voices/list", (request) => {
      const { upload } = visibleUpload(state, service.requireUser(request).id, request.params.id!);
      const versions = versionsOf(state, upload.id);
      return ok({ voices: VOICE_CATALOGUE.map((voice) => ({ ...voice, accents: [...voice.accents], status: statusOf(versions.get(voice.voiceId)) })) });
    });

    table.get("/self/uploads/:id/voices/:voiceId", (request) => {
      const { upload } = visibleUpload(state, service.requireUser(request).id, request.params.id!);
      const voiceId = request.params.voiceId!;
      if (!VOICE_CATALOGUE.some((voice) => voice.voiceId === voiceId)) throw new HttpError(404, "Voice not found");
      let version = versionsOf(state, upload.id).get(voiceId);
      if (!version) version = addVersion(state, upload.id, voiceId, voicesData(state).readyAfterRequests);
      if (version.pendingRequests > 0) {
        version.pendingRequests -= 1;
        return ok(null);
      }
      return ok({ id: version.id, alignmentJson: version.alignmentJson });
    });

    table.get("/self/voices/:id/get-presigned-url", (request) => {
      const user = service.requireUser(request);
      for (const [uploadId, versions] of voicesData(state).versions) {
        for (const version of versions.values()) {
          if (version.id !== request.params.id || version.pendingRequests > 0) continue;
          visibleUpload(state, user.id, uploadId);
          return ok(mediaUrl(service, `voices/${version.id}`, "tone.webm"));
        }
      }
      throw new HttpError(404, "Voice version not found");
    });

    table.get("/self/voices/:id/sample/:n", (request) => {
      service.requireUser(request);
      const n = Number(request.params.n);
      if (!VOICE_CATALOGUE.some((voice) => voice.voiceId === request.params.id)) throw new HttpError(404, "Voice not found");
      if (!Number.isInteger(n) || n < 0 || n >= SAMPLE_COUNT) throw new HttpError(400, "sample number must be 0 to 17");
      return ok(mediaUrl(service, "voices/sample.mp3", "tone.mp3"));
    });

    table.post("/self/voices/tts", async (request) => {
      service.requireUser(request);
      const body = (request.body ?? {}) as Record<string, unknown>;
      if (typeof body.text !== "string" || body.text.trim() === "") throw new HttpError(400, "text is required");
      if (body.text.length > TTS_MAX_LENGTH) throw new HttpError(400, "text is too long");
      if (typeof body.voiceId !== "string" || !VOICE_CATALOGUE.some((voice) => voice.voiceId === body.voiceId)) throw new HttpError(400, "unknown voiceId");
      const mp3 = await readFile(await mediaFile("tone.mp3"));
      return ok({ audioBase64: mp3.toString("base64") });
    });
  },

  seed(state, seed) {
    if (seed === "empty") return;
    for (const uploadId of ["upload-1", "ws-video-upload", "ws-dm-media", "ws-shared-upload", "ws-private-upload", "ws-assigned-upload"]) addVersion(state, uploadId, "default", 0);
    addVersion(state, "ws-processing-upload", "default", Number.MAX_SAFE_INTEGER);
  },
};
