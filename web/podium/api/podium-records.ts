// Podium records as the service sends them (snake_case, flags as numbers or texts), read into
// the interface's form, and the readiness rule that decides whether a podium can be used.
import { z } from "zod";
import { createLogger } from "../../app/core/logger.ts";
import { coerceBooleanValue } from "../../app/records/coercions.ts";
import type { PodiumDevice, PodiumDeviceError, PodiumRecord, PodiumStatus } from "../../app/records/podium.ts";

const log = createLogger("PodiumRecords");

const STATUSES: readonly PodiumStatus[] = ["standby", "recording", "paused", "offline"];

type Raw = Record<string, unknown>;
const isRaw = (value: unknown): value is Raw => typeof value === "object" && value !== null && !Array.isArray(value);

/** The field under its wire name, or under the interface's name when the wire name is absent. */
function field(raw: Raw, snake: string, camel: string): unknown {
  return raw[snake] !== undefined ? raw[snake] : raw[camel];
}

/** Lenient flags: absent or null read false; otherwise the shared number/text rule, and anything else is false. */
export function readFlag(value: unknown): boolean {
  if (value === null || value === undefined) return false;
  return coerceBooleanValue(value) === true;
}

const text = (value: unknown): string | null => (typeof value === "string" ? value : typeof value === "number" ? String(value) : null);

export function readStatus(value: unknown): PodiumStatus {
  if (typeof value === "string" && (STATUSES as readonly string[]).includes(value)) return value as PodiumStatus;
  if (typeof value === "string" && value !== "") log.warn(`Unknown podium status "${value}"; shown as offline`);
  return "offline";
}

function readDevices(value: unknown, type: PodiumDevice["type"]): PodiumDevice[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.filter(isRaw).flatMap((device) => {
    const id = text(device.id);
    if (id === null) return [];
    return [{ id, name: text(device.name) ?? id, isActive: readFlag(field(device, "is_active", "isActive")), type }];
  });
}

function readDeviceError(value: unknown): PodiumDeviceError | null {
  if (!isRaw(value)) return null;
  const at = text(value.at);
  const sessionId = text(field(value, "session_id", "sessionId"));
  if (at === null || sessionId === null) return null;
  return { sessionId, stage: text(value.stage), message: text(value.message), at };
}

const recordShape = z.looseObject({ id: z.union([z.string().min(1), z.number()]) });

/** One podium record; fails only when the record has no id. */
export function toPodiumRecord(value: unknown): PodiumRecord {
  const raw = recordShape.parse(value) as Raw;
  const recordingStartedAt = text(field(raw, "recording_started_at", "recordingStartedAt"));
  const session = field(raw, "active_session", "activeSession");
  const cameras = readDevices(raw.cameras, "camera");
  const microphones = readDevices(raw.microphones, "microphone");
  const record: PodiumRecord = {
    id: String(raw.id),
    orgId: text(field(raw, "org_id", "orgId")),
    hardwareId: text(field(raw, "hardware_id", "hardwareId")),
    needsRotating: readFlag(field(raw, "needs_rotating", "needsRotating")),
    name: text(raw.name),
    description: text(raw.description),
    localStreamId: text(field(raw, "local_stream_id", "localStreamId")) ?? "",
    status: readStatus(raw.status),
    isOnline: readFlag(field(raw, "is_online", "isOnline")),
    recordingStartedAt,
    activeSession: isRaw(session)
      ? {
          sessionId: text(field(session, "session_id", "sessionId")) ?? "",
          title: text(session.title),
          isMine: readFlag(field(session, "is_mine", "isMine")),
          startedAt: text(field(session, "started_at", "startedAt")) ?? recordingStartedAt,
        }
      : null,
    cameraPermission: text(field(raw, "camera_permission", "cameraPermission")),
    microphonePermission: text(field(raw, "microphone_permission", "microphonePermission")),
    deviceError: readDeviceError(field(raw, "device_error", "deviceError")),
  };
  if (cameras) record.cameras = cameras;
  if (microphones) record.microphones = microphones;
  return record;
}

export type PodiumBlocker = "offline" | "noDevices" | "noCamera" | "noMicrophone" | "permission";

const granted = (permission: string | null) => permission === null || permission === "authorized";

/** Why the podium cannot be used now, or null when it can. */
export function podiumBlocker(podium: PodiumRecord): PodiumBlocker | null {
  // A status the interface does not know reads "offline", and is shown and treated as such.
  if (!podium.isOnline || podium.status === "offline") return "offline";
  if (podium.status === "recording" || podium.status === "paused") return null;
  const noCameras = podium.cameras !== undefined && podium.cameras.length === 0;
  const noMicrophones = podium.microphones !== undefined && podium.microphones.length === 0;
  if (noCameras && noMicrophones) return "noDevices";
  if (noCameras) return "noCamera";
  if (noMicrophones) return "noMicrophone";
  if (!granted(podium.cameraPermission) || !granted(podium.microphonePermission)) return "permission";
  return null;
}

/** The catalog key of the podium's status label in the list. */
export function podiumStatusKey(podium: PodiumRecord): string {
  const blocker = podiumBlocker(podium);
  if (blocker === "offline") return "podium.cameraList.status.offline";
  if (blocker === "permission") return "podium.cameraList.status.needsAttention";
  if (blocker !== null) return `podium.cameraList.status.${blocker}`;
  if (podium.status === "recording" || podium.status === "paused") return `podium.cameraList.status.${podium.status}`;
  return "podium.cameraList.status.online";
}

export const isPodiumBusy = (podium: PodiumRecord): boolean => podium.status === "recording" || podium.status === "paused";

/** "<1 min", "12 min", "2h 5m": whole minutes since a start. */
export function formatSince(elapsedMs: number): string {
  const minutes = Math.max(0, Math.floor(elapsedMs / 60_000));
  if (minutes < 1) return "<1 min";
  if (minutes < 60) return `${minutes} min`;
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

/** Milliseconds since an ISO start, or null when the start is missing or not a date. */
export function elapsedSince(startedAt: string | null | undefined, now: number): number | null {
  if (!startedAt) return null;
  const start = Date.parse(startedAt);
  return Number.isNaN(start) ? null : Math.max(0, now - start);
}

export interface PreviewCredentialsRecord {
  roomName: string;
  livekitUrl: string;
  viewerToken: string;
}

export const previewCredentialsSchema = z.object({ roomName: z.string(), livekitUrl: z.string(), viewerToken: z.string() });

export interface ActivePodiumSession {
  sessionId: string;
  title: string | null;
  status: "recording" | "paused";
  startedAt: string | null;
  podium: { id: string; name: string | null; hardwareId: string | null };
}

export const activePodiumSessionSchema = z
  .object({
    sessionId: z.string(),
    title: z.string().nullish(),
    status: z.enum(["recording", "paused"]),
    startedAt: z.string().nullish(),
    podium: z.object({ id: z.string(), name: z.string().nullish(), hardwareId: z.string().nullish() }),
  })
  .transform(
    (value): ActivePodiumSession => ({
      sessionId: value.sessionId,
      title: value.title ?? null,
      status: value.status,
      startedAt: value.startedAt ?? null,
      podium: { id: value.podium.id, name: value.podium.name ?? null, hardwareId: value.podium.hardwareId ?? null },
    }),
  );
