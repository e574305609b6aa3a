// Room podiums of the instructor's organisation: the list and one podium (snake_case records
// with the odd values real podiums send: flags as texts or numbers, an unknown status, empty
// device lists, refused permissions), the active recording of the user, release, the preview
// credentials, device choice, and a recording state machine (start, pause, resume, stop,
// discard). Only instructors reach these routes; others get 403. Tests steer the podiums
// through podiumsControl() or /__control/podiums/<id>/<action>.
import { randomBytes, randomUUID } from "node:crypto";
import type { Feature } from "../feature.ts";
import { fail, HttpError, ok, type ApiAnswer, type ApiRequest } from "../http-types.ts";
import type { ServerUser } from "../records.ts";
import type { FakeState } from "../state.ts";

export const PODIUM_ORG = "org-1";

/** Seeded podium ids (UUIDs, as links carry them). */
export const SEED_PODIUMS = {
  hallA: "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d01",
  room101: "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d02",
  studioB: "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d03",
  room204: "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d04",
  seminar: "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d05",
  annex: "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d06",
} as const;

/** The user id of recordings made by "someone else". */
export const OTHER_PODIUM_USER = "user-other-instructor";

export interface FakeDevice {
  id: string;
  name: string;
  isActive: boolean;
}

export interface FakeRecording {
  sessionId: string;
  userId: string;
  title: string;
  folderId: string | null;
  status: "recording" | "paused";
  startedAt: string;
}

export interface FakePodium {
  id: string;
  orgId: string;
  hardwareId: string;
  name: string | null;
  /** The wire values as given: texts, numbers or booleans. */
  isOnline: unknown;
  status: unknown;
  needsRotating?: unknown;
  cameras?: FakeDevice[];
  microphones?: FakeDevice[];
  cameraPermission: string | null;
  microphonePermission: string | null;
  recording: FakeRecording | null;
  deviceError: { session_id: string; stage: string | null; message: string | null; at: string } | null;
  /** After a release the other recording goes on (the podium does not let go). */
  keepBusyAfterRelease: boolean;
}

interface PodiumsData {
  podiums: FakePodium[];
  /** Every start request's body, in order. */
  starts: Record<string, unknown>[];
  previews: { podiumId: string; token: string }[];
}

export const podiumsData = (state: FakeState) => state.feature<PodiumsData>("podiums", () => ({ podiums: [], starts: [], previews: [] }));

const devices = (prefix: string, names: string[]): FakeDevice[] => names.map((name, index) => ({ id: `${prefix}-${index + 1}`, name, isActive: index === 0 }));

function podium(id: string, name: string | null, fields: Partial<FakePodium>): FakePodium {
  return {
    id,
    orgId: PODIUM_ORG,
    hardwareId: `hw-${id.slice(-2)}`,
    name,
    isOnline: 1,
    status: "standby",
    cameras: devices(`cam-${id.slice(-2)}`, ["Front camera", "Wide camera"]),
    microphones: devices(`mic-${id.slice(-2)}`, ["Lectern microphone"]),
    cameraPermission: "authorized",
    microphonePermission: "authorized",
    recording: null,
    deviceError: null,
    keepBusyAfterRelease: false,
    ...fields,
  };
}

function seedPodiums(): FakePodium[] {
  return [
    podium(SEED_PODIUMS.hallA, "Lecture Hall A", { isOnline: "true", needsRotating: "1" }),
    podium(SEED_PODIUMS.room101, "Room 101", { isOnline: true, cameras: [], microphones: undefined }),
    podium(SEED_PODIUMS.studioB, "Studio B", { isOnline: "1", status: "maintenance" }),
    podium(SEED_PODIUMS.room204, "Room 204", { isOnline: "0" }),
    podium(SEED_PODIUMS.seminar, "Seminar Room", { cameraPermission: "denied" }),
    podium(SEED_PODIUMS.annex, null, { isOnline: 1, cameras: [], microphones: [] }),
  ];
}

function korrinth(user: ServerUser): { user_type?: unknown; organization?: { id?: unknown } } {
  const meta = user.meta as { korrinthAdmin?: { user_type?: unknown; organization?: { id?: unknown } } } | undefined;
  return meta?.korrinthAdmin ?? {};
}

const isInstructor = (user: ServerUser) => {
  const type = korrinth(user).user_type;
  return typeof type === "string" && type.trim().toLowerCase() === "instructor";
};

function wireRecord(item: FakePodium, userId: string): Record<string, unknown> {
  const record: Record<string, unknown> = {
    id: item.id,
    org_id: item.orgId,
    hardware_id: item.hardwareId,
    name: item.name,
    description: null,
    local_stream_id: `stream-${item.hardwareId}`,
    status: item.recording ? item.recording.status : item.status,
    is_online: item.isOnline,
    recording_started_at: item.recording?.startedAt ?? null,
    active_session: item.recording
      ? { session_id: item.recording.sessionId, title: item.recording.title, is_mine: item.recording.userId === userId ? 1 : 0, started_at: item.recording.startedAt }
      : null,
    camera_permission: item.cameraPermission,
    microphone_permission: item.microphonePermission,
    device_error: item.deviceError,
  };
  if (item.needsRotating !== undefined) record.needs_rotating = item.needsRotating;
  const list = (values: FakeDevice[]) => values.map((device) => ({ id: device.id, name: device.name, is_active: device.isActive }));
  if (item.cameras) record.cameras = list(item.cameras);
  if (item.microphones) record.microphones = list(item.microphones);
  return record;
}

const online = (item: FakePodium) => item.isOnline === true || item.isOnline === 1 || item.isOnline === "1" || item.isOnline === "true";
const permitted = (item: FakePodium) => item.cameraPermission === "authorized" && item.microphonePermission === "authorized";

const bodyOf = (request: ApiRequest): Record<string, unknown> => (request.body !== null && typeof request.body === "object" ? (request.body as Record<string, unknown>) : {});

/** The steering of the podiums, for tests in this process and the control route. */
export function podiumsControl(state: FakeState) {
  const find = (id: string) => {
    const found = podiumsData(state).podiums.find((item) => item.id === id);
    if (!found) throw new HttpError(404, `No podium ${id}`);
    return found;
  };
  return {
    podium: find,
    starts: () => podiumsData(state).starts,
    previews: () => podiumsData(state).previews,
    setOnline(id: string, isOnline: boolean): void {
      find(id).isOnline = isOnline ? 1 : "0";
    },
    /** The recording ends on the device: back to standby without a session. */
    endRecording(id: string): void {
      const item = find(id);
      item.recording = null;
      item.status = "standby";
    },
    /** Someone else records on the podium from `startedAt` (default now). */
    recordAs(id: string, userId = OTHER_PODIUM_USER, title = "Someone else's lecture", startedAt = state.nowIso()): FakeRecording {
      const recording: FakeRecording = { sessionId: randomUUID(), userId, title, folderId: null, status: "recording", startedAt };
      find(id).recording = recording;
      return recording;
    },
    /** Another user takes the podium over while a recording runs. */
    takeOver(id: string): FakeRecording {
      return this.recordAs(id);
    },
    deviceError(id: string, error: { stage?: string | null; message?: string | null; at?: string; sessionId?: string }): void {
      const item = find(id);
      const sessionId = error.sessionId ?? item.recording?.sessionId ?? "";
      item.deviceError = { session_id: sessionId, stage: error.stage ?? null, message: error.message ?? null, at: error.at ?? state.nowIso() };
    },
    keepBusyAfterRelease(id: string, keep = true): void {
      find(id).keepBusyAfterRelease = keep;
    },
  };
}

function requireInstructor(service: { requireUser(request: ApiRequest): ServerUser }, request: ApiRequest): ServerUser {
  const user = service.requireUser(request);
  if (!isInstructor(user)) throw new HttpError(403, "Podiums are for instructors");
  return user;
}

function orgPodium(state: FakeState, user: ServerUser, id: string): FakePodium {
  const found = podiumsData(state).podiums.find((item) => item.id === id && item.orgId === korrinth(user).organization?.id);
  if (!found) throw new HttpError(404, "Podium not found");
  return found;
}

function ownRecording(state: FakeState, user: ServerUser, request: ApiRequest): FakePodium {
  const podiumId = bodyOf(request).podiumId;
  if (typeof podiumId !== "string") throw new HttpError(400, "podiumId is required");
  const item = orgPodium(state, user, podiumId);
  if (!item.recording || item.recording.sessionId !== request.params.id) throw new HttpError(404, "No such recording on this podium");
  if (item.recording.userId !== user.id) throw new HttpError(409, "Another user's recording");
  return item;
}

//   POST /__control/podiums/<id>/offline | online | end | take-over | keep-busy
//   POST /__control/podiums/<id>/device-error   { stage?, message?, at?, sessionId? }
//   POST /__control/podiums/<id>/record-as      { userId?, title?, startedAt? }
function podiumsControlRoute(state: FakeState, method: string, path: string, body: unknown): ApiAnswer | undefined {
  const match = /^\/__control\/podiums\/([^/]+)\/([a-z-]+)$/.exec(path);
  if (!match) return undefined;
  if (method !== "POST") return fail(405, "POST only");
  const control = podiumsControl(state);
  const id = decodeURIComponent(match[1]!);
  const input = (body !== null && typeof body === "object" ? body : {}) as Record<string, string | undefined>;
  try {
    switch (match[2]) {
      case "offline":
        control.setOnline(id, false);
        return ok(null);
      case "online":
        control.setOnline(id, true);
        return ok(null);
      case "end":
        control.endRecording(id);
        return ok(null);
      case "take-over":
        return ok(control.takeOver(id));
      case "keep-busy":
        control.keepBusyAfterRelease(id, true);
        return ok(null);
      case "device-error":
        control.deviceError(id, input);
        return ok(null);
      case "record-as":
        return ok(control.recordAs(id, input.userId, input.title, input.startedAt));
    }
  } catch (error) {
    if (error instanceof HttpError) return { status: error.status, body: error.body };
    throw error;
  }
  return fail(404, `No podium control ${match[2]}`);
}

export const podiumsFeature: Feature = {
  name: "podiums",
  seed(state, seed) {
    if (seed !== "empty") podiumsData(state).podiums.push(...seedPodiums());
  },
  routes(table, service) {
    const { state } = service;
    table.get("/self/podiums/organisation", (request) => {
      const user = requireInstructor(service, request);
      const org = korrinth(user).organization?.id;
      return ok(podiumsData(state).podiums.filter((item) => item.orgId === org).map((item) => wireRecord(item, user.id)));
    });

    table.get("/self/podiums/active-session", (request) => {
      const user = requireInstructor(service, request);
      const item = podiumsData(state).podiums.find((candidate) => candidate.recording?.userId === user.id);
      if (!item?.recording) return ok(null);
      const { sessionId, title, status, startedAt } = item.recording;
      return ok({ sessionId, title, status, startedAt, podium: { id: item.id, name: item.name, hardwareId: item.hardwareId } });
    });

    table.get("/self/podiums/:id", (request) => {
      const user = requireInstructor(service, request);
      return ok(wireRecord(orgPodium(state, user, request.params.id!), user.id));
    });

    table.post("/self/podiums/:id/release", (request) => {
      const item = orgPodium(state, requireInstructor(service, request), request.params.id!);
      if (!item.keepBusyAfterRelease) item.recording = null;
      return ok(null);
    });

    table.post("/self/podiums/:id/start-preview-stream", (request) => {
      const item = orgPodium(state, requireInstructor(service, request), request.params.id!);
      if (!online(item)) throw new HttpError(409, "The podium is offline");
      if (!permitted(item)) throw new HttpError(422, "The podium lacks camera or microphone permission", { code: "podium-permission-denied" });
      const token = `preview_${randomBytes(12).toString("base64url")}`;
      podiumsData(state).previews.push({ podiumId: item.id, token });
      return ok({ roomName: `podium-${item.hardwareId}`, livekitUrl: "wss://podium-preview.invalid", viewerToken: token });
    });

    table.post("/self/podiums/:id/set-devices", (request) => {
      const item = orgPodium(state, requireInstructor(service, request), request.params.id!);
      const { camera, mic } = bodyOf(request);
      const [list, chosen] = typeof camera === "string" ? [item.cameras, camera] : typeof mic === "string" ? [item.microphones, mic] : [undefined, undefined];
      if (!list || !list.some((device) => device.id === chosen)) throw new HttpError(400, "camera or mic must name a device of the podium");
      for (const device of list) device.isActive = device.id === chosen;
      return ok(null);
    });

    table.post("/self/sessions/start-podium-recording", (request) => {
      const user = requireInstructor(service, request);
      const body = bodyOf(request);
      const { podiumId, title, folderId } = body;
      if (typeof podiumId !== "string" || typeof title !== "string") throw new HttpError(400, "podiumId and title are required");
      const item = orgPodium(state, user, podiumId);
      podiumsData(state).starts.push(body);
      if (item.recording) throw new HttpError(409, "The podium is recording");
      if (!online(item)) throw new HttpError(409, "The podium is offline");
      if (!permitted(item)) throw new HttpError(422, "The podium lacks camera or microphone permission", { code: "podium-permission-denied" });
      const sessionId = randomUUID();
      item.recording = { sessionId, userId: user.id, title, folderId: typeof folderId === "string" ? folderId : null, status: "recording", startedAt: state.nowIso() };
      item.status = "standby";
      return ok({ sessionId }, undefined, 201);
    });

    table.post("/self/sessions/:id/pause-podium-recording", (request) => {
      const item = ownRecording(state, requireInstructor(service, request), request);
      if (item.recording!.status !== "recording") throw new HttpError(409, "Not recording");
      item.recording!.status = "paused";
      return ok(null);
    });

    table.post("/self/sessions/:id/resume-podium-recording", (request) => {
      const item = ownRecording(state, requireInstructor(service, request), request);
      if (item.recording!.status !== "paused") throw new HttpError(409, "Not paused");
      item.recording!.status = "recording";
      return ok(null);
    });

    for (const command of ["stop", "discard"]) {
      table.post(`/self/sessions/:id/${command}-podium-recording`, (request) => {
        const item = ownRecording(state, requireInstructor(service, request), request);
        item.recording = null;
        return ok(null);
      });
    }
  },
  control: (method, path, body, service) => podiumsControlRoute(service.state, method, path, body),
};
