// The requests that opening a session needs besides the bookmarks: the detail, the time-limited
// address of an upload's file, and the words of an upload's default reading.
import { apiJson } from "../../app/api/client.ts";
import { parseSessionDetailAnswer, type SessionDetail } from "../../app/records/session-detail.ts";
import { isSessionNotFoundAnswer, SessionNotFoundError } from "../../app/records/session-not-found.ts";
import { idSegment, sessionPath } from "../../app/sessions/session-paths.ts";
import { DEFAULT_VOICE_ID, getVoiceVersion, listVoices } from "../voices/voice-requests.ts";
import type { TranscriptWord } from "./transcript-word.ts";

/** The validated detail; an answer without a session throws SessionNotFoundError, another mismatch the schema error. */
export async function fetchSessionDetail(sessionId: string): Promise<SessionDetail> {
  const answer = await apiJson<unknown>(sessionPath(sessionId));
  try {
    return parseSessionDetailAnswer(answer);
  } catch (error) {
    if (isSessionNotFoundAnswer(answer)) throw new SessionNotFoundError(sessionId);
    throw error;
  }
}

export async function fetchPresignedUrl(uploadId: string): Promise<string> {
  const answer = await apiJson<{ data?: unknown }>(`/self/uploads/${idSegment(uploadId)}/get-presigned-url`);
  if (typeof answer?.data !== "string" || answer.data === "") throw new Error("The presigned URL answer holds no address");
  return answer.data;
}

/** The words of the "default" voice (else the first) when its version is ready; otherwise none. */
export async function fetchDefaultTranscript(uploadId: string): Promise<TranscriptWord[]> {
  const voices = await listVoices(uploadId);
  const voice = voices.find((entry) => entry?.voiceId === DEFAULT_VOICE_ID) ?? voices[0];
  if (!voice || voice.status !== "ready") return [];
  const version = await getVoiceVersion(uploadId, voice.voiceId);
  return version?.alignmentJson ?? [];
}
