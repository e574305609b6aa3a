// The podium requests. Every answer is validated before use; ids go into paths encoded.
import { z } from "zod";
import { apiJson, isApiError } from "../../app/api/index.ts";
import { idSegment } from "../../app/api/id-segment.ts";
import { envelopeSchema } from "../../app/records/envelope.ts";
import type { PodiumRecord } from "../../app/records/podium.ts";
import {
  activePodiumSessionSchema,
  previewCredentialsSchema,
  toPodiumRecord,
  type ActivePodiumSession,
  type PreviewCredentialsRecord,
} from "./podium-records.ts";

const podiumPath = (podiumId: string, suffix = "") => `/self/podiums/${idSegment(podiumId)}${suffix}`;
const sessionPath = (sessionId: string, command: string) => `/self/sessions/${idSegment(sessionId)}/${command}`;

const podiumListAnswer = envelopeSchema(z.array(z.unknown()));
const podiumAnswer = envelopeSchema(z.unknown());

export type RecordingCommand = "stop" | "pause" | "resume" | "discard";

export interface StartRecordingRequest {
  podiumId: string;
  title: string;
  folderId?: string | null;
}

export const PodiumsApi = {
  async listOrganisationPodiums(): Promise<PodiumRecord[]> {
    const answer = podiumListAnswer.parse(await apiJson("/self/podiums/organisation"));
    return answer.data.map(toPodiumRecord);
  },

  async getPodium(podiumId: string, signal?: AbortSignal): Promise<PodiumRecord> {
    const answer = podiumAnswer.parse(await apiJson(podiumPath(podiumId), { signal }));
    return toPodiumRecord(answer.data);
  },

  async releasePodium(podiumId: string): Promise<void> {
    await apiJson(podiumPath(podiumId, "/release"), { method: "POST", body: {} });
  },

  async startPreviewStream(podiumId: string): Promise<PreviewCredentialsRecord> {
    const answer = envelopeSchema(previewCredentialsSchema).parse(await apiJson(podiumPath(podiumId, "/start-preview-stream"), { method: "POST", body: {} }));
    return answer.data;
  },

  async setDevices(podiumId: string, choice: { camera: string } | { mic: string }): Promise<void> {
    await apiJson(podiumPath(podiumId, "/set-devices"), { method: "POST", body: choice });
  },

  async startRecording({ podiumId, title, folderId }: StartRecordingRequest): Promise<string> {
    const body = folderId ? { podiumId, title, folderId } : { podiumId, title };
    const answer = envelopeSchema(z.looseObject({ sessionId: z.string().min(1) })).parse(
      await apiJson("/self/sessions/start-podium-recording", { method: "POST", body }),
    );
    return answer.data.sessionId;
  },

  async command(command: RecordingCommand, sessionId: string, podiumId: string): Promise<void> {
    await apiJson(sessionPath(sessionId, `${command}-podium-recording`), { method: "POST", body: { podiumId } });
  },
} as const;

/**
 * The signed-in user's active podium recording, or null. Users without podium access get a 403,
 * which is expected (not logged) but still fails the call.
 */
export async function getActivePodiumSession(): Promise<ActivePodiumSession | null> {
  const answer = envelopeSchema(activePodiumSessionSchema.nullable()).parse(await apiJson("/self/podiums/active-session", { expectedStatuses: [403] }));
  return answer.data;
}

export function stopPodiumRecording(sessionId: string, podiumId: string): Promise<void> {
  return PodiumsApi.command("stop", sessionId, podiumId);
}

export const isForbidden = (error: unknown): boolean => isApiError(error) && error.status === 403;
export const isConflict = (error: unknown): boolean => isApiError(error) && error.status === 409;

/** The podium lacks camera or microphone permission. */
export function isPodiumPermissionDenied(error: unknown): boolean {
  if (!isApiError(error) || error.status !== 422) return false;
  const body = error.body;
  return typeof body === "object" && body !== null && (body as { code?: unknown }).code === "podium-permission-denied";
}
