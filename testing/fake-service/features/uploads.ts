// Uploads: creating a multipart upload in a session, a signed URL per part on the part store,
// the completion, fresh credentials, status and deletion; the presigned URL of an upload's file on
// the storage origin; and the workspace seed (an account with one session of each kind, and
// another account's sessions that it may or may not open). Files come from testing/media, made
// when first fetched.
import { HttpError, ok, type ApiRequest } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import type { FakeAccount, ServerSession, ServerUpload } from "../records.ts";
import type { FakeState } from "../state.ts";
import { SEED_PASSWORD } from "../seed.ts";
import { mediaFile, mediaType, type MediaName } from "../../media/index.ts";
import type { ServiceContext } from "../service-context.ts";

export const WORKSPACE_USERS = {
  reader: { id: "user-reader", email: "reader@vantrel.test" },
  peer: { id: "user-peer", email: "peer@vantrel.test" },
} as const;

/** The workspace sessions: the reader's own, then the peer's. */
export const WORKSPACE_SESSIONS = {
  video: "ws-video",
  document: "ws-document",
  documentAndMedia: "ws-document-media",
  processingVoice: "ws-processing",
  noUploads: "ws-empty",
  sharedByPeer: "ws-shared",
  privateOfPeer: "ws-private",
  assignedToReader: "ws-assigned",
} as const;

interface UploadsData {
  /** Upload id → the file its presigned URL serves. */
  files: Map<string, MediaName>;
  /** A second session with a known localSessionId is refused with 409 (the service's rule). */
  refuseRepeatedLocalSessionId: boolean;
  /** A finished audio or video upload gains its abstract at this status read (the transcription). */
  transcribedAtPoll: number;
  /** Upload id → status reads since it finished. */
  statusPolls: Map<string, number>;
}

export const TRANSCRIBED_AT_POLL = 3;
export const TRANSCRIBED_ABSTRACT = "A short test recording.";

export const uploadsData = (state: FakeState) =>
  state.feature<UploadsData>("uploads", () => ({ files: new Map(), refuseRepeatedLocalSessionId: true, transcribedAtPoll: TRANSCRIBED_AT_POLL, statusPolls: new Map() }));

const TRANSCRIBED_TYPES = new Set(["vt-desktop-recording", "vt-video"]);

/** Counts a status read of a finished media upload and gives it its abstract at the set read. */
function notePoll(state: FakeState, upload: ServerUpload): void {
  if (upload.status !== "upload-complete" || upload.abstract || !TRANSCRIBED_TYPES.has(upload.type)) return;
  const data = uploadsData(state);
  const polls = (data.statusPolls.get(upload.id) ?? 0) + 1;
  data.statusPolls.set(upload.id, polls);
  if (polls >= data.transcribedAtPoll) upload.abstract = TRANSCRIBED_ABSTRACT;
}

/** The user's session created under that localSessionId, if any. */
export function sessionByLocalId(state: FakeState, userId: string, localSessionId: string): ServerSession | undefined {
  return state.sessions.find((session) => session.userId === userId && session.deletedAt === null && session.localSessionId === localSessionId);
}

/** Owner, a shared session, or the session's note-taker. */
export function sessionVisibleTo(session: ServerSession, userId: string): boolean {
  return session.userId === userId || session.isShared || session.noteTakerId === userId;
}

/** The live upload and its session when the user may see them; 404 otherwise. */
export function visibleUpload(state: FakeState, userId: string, uploadId: string): { session: ServerSession; upload: ServerUpload } {
  for (const session of state.sessions) {
    const upload = session.uploads.find((item) => item.id === uploadId && item.deletedAt === null);
    if (upload && session.deletedAt === null && sessionVisibleTo(session, userId)) return { session, upload };
  }
  throw new HttpError(404, "Upload not found");
}

/** A time-limited URL of a test media file on the storage origin. */
export function mediaUrl(service: ServiceContext, key: string, name: MediaName): string {
  if (!service.storage.has(key)) service.storage.put(key, { contentType: mediaType(name), bytes: () => mediaFile(name) });
  return service.storage.urlFor(key);
}

const defaultFile = (upload: ServerUpload): MediaName => (upload.type === "vt-document" ? "three-pages.pdf" : upload.type === "vt-video" ? "video.webm" : "tone.webm");

const SEED_TIME = Date.parse("2025-01-06T09:00:00.000Z");
const iso = (time: number) => new Date(time).toISOString();

function account(id: string, email: string, first: string, last: string): FakeAccount {
  const created = iso(SEED_TIME - 60 * 24 * 60 * 60 * 1000);
  return {
    password: SEED_PASSWORD,
    user: { id, email, name: { firstName: first, lastName: last, fullName: `${first} ${last}` }, role: "student", meta: { vt: { createdAt: created, updatedAt: created } }, deleted: false, location: "GB" },
  };
}

export function upload(sessionId: string, id: string, type: string, mimeType: string, filename: string, durationMs: number | null): ServerUpload {
  return {
    id,
    sessionId,
    type,
    filename,
    mimeType,
    sizeBytes: 100_000,
    fileSize: "100000",
    duration: durationMs,
    status: "upload-complete",
    createdAt: iso(SEED_TIME),
    updatedAt: iso(SEED_TIME),
    deletedAt: null,
    title: null,
    abstract: type === "vt-document" ? null : TRANSCRIBED_ABSTRACT,
    ostraneProjectStatus: null,
    uploadSource: "desktop",
    keywords: type === "vt-document" ? null : ["test"],
    quiz: null,
  };
}

const audio = (sessionId: string, id: string) => upload(sessionId, id, "vt-desktop-recording", "audio/webm", "recording.webm", 20_000);
const pdf = (sessionId: string, id: string) => upload(sessionId, id, "vt-document", "application/pdf", "slides.pdf", null);

function session(id: string, userId: string, title: string, uploads: ServerUpload[], extra: Partial<ServerSession> = {}): ServerSession {
  return {
    id,
    userId,
    title,
    createdAt: iso(SEED_TIME),
    updatedAt: iso(SEED_TIME),
    originalCreatedAt: iso(SEED_TIME),
    deletedAt: null,
    archivedAt: null,
    isShared: false,
    folderId: null,
    noteTakerId: null,
    podiumHardwareId: null,
    uploads,
    orders: [],
    ...extra,
  };
}

function workspaceSessions(): ServerSession[] {
  const { reader, peer } = WORKSPACE_USERS;
  const s = WORKSPACE_SESSIONS;
  return [
    session(s.video, reader.id, "Workspace: video", [upload(s.video, "ws-video-upload", "vt-video", "video/webm", "lecture.webm", 20_000)]),
    session(s.document, reader.id, "Workspace: document", [pdf(s.document, "ws-document-upload")]),
    // The media comes first in the server's order; the document still decides the kind.
    session(s.documentAndMedia, reader.id, "Workspace: document and media", [audio(s.documentAndMedia, "ws-dm-media"), pdf(s.documentAndMedia, "ws-dm-document")]),
    session(s.processingVoice, reader.id, "Workspace: voice in the making", [audio(s.processingVoice, "ws-processing-upload")]),
    session(s.noUploads, reader.id, "Workspace: nothing uploaded", []),
    session(s.sharedByPeer, peer.id, "Peer: shared lecture", [audio(s.sharedByPeer, "ws-shared-upload")], { isShared: true }),
    session(s.privateOfPeer, peer.id, "Peer: private lecture", [audio(s.privateOfPeer, "ws-private-upload")]),
    session(s.assignedToReader, peer.id, "Peer: lecture the reader takes notes for", [audio(s.assignedToReader, "ws-assigned-upload")], { noteTakerId: reader.id }),
  ];
}

const MAX_PART_NUMBER = 10_000;

function bodyOf(request: ApiRequest): Record<string, unknown> {
  return request.body !== null && typeof request.body === "object" ? (request.body as Record<string, unknown>) : {};
}

/** The user's own live upload (the uploading account), or 404. */
function ownUpload(state: FakeState, userId: string, uploadId: string): { session: ServerSession; upload: ServerUpload } {
  const found = visibleUpload(state, userId, uploadId);
  if (found.session.userId !== userId) throw new HttpError(404, "Upload not found");
  return found;
}

const withTarget = (upload: ServerUpload, service: ServiceContext) => ({ ...upload, multipartUpload: { uploadId: `mp-${upload.id}`, partStore: service.parts.origin } });

export const uploadsFeature: Feature = {
  name: "uploads",
  routes(table, service) {
    const { state } = service;

    table.post("/self/uploads", (request) => {
      const user = service.requireUser(request);
      const body = bodyOf(request);
      const session = state.sessions.find((item) => item.id === body.sessionId && item.userId === user.id && item.deletedAt === null);
      if (!session) throw new HttpError(404, "Session not found");
      for (const name of ["type", "mimeType", "fileExtension"] as const) {
        if (typeof body[name] !== "string" || body[name] === "") throw new HttpError(400, `${name} is required`);
      }
      if (body.multipart !== true) throw new HttpError(400, "Only multipart uploads are supported");
      const duration = body.duration === null || body.duration === undefined ? null : Number(body.duration);
      const created = upload(session.id, state.nextId("upload"), String(body.type), String(body.mimeType), typeof body.title === "string" ? body.title : `upload.${String(body.fileExtension)}`, duration);
      const now = state.nowIso();
      Object.assign(created, {
        status: "pending-upload",
        sizeBytes: typeof body.fileSize === "number" ? body.fileSize : null,
        fileSize: typeof body.fileSize === "number" ? String(body.fileSize) : null,
        abstract: null,
        keywords: null,
        title: typeof body.title === "string" ? body.title : null,
        createdAt: now,
        updatedAt: now,
      });
      session.uploads.push(created);
      service.parts.open(created.id);
      return ok(withTarget(created, service), undefined, 201);
    });

    table.post("/self/uploads/:id/create-multipart-upload-url", (request) => {
      const { upload: found } = ownUpload(state, service.requireUser(request).id, request.params.id!);
      const partNumber = bodyOf(request).partNumber;
      if (typeof partNumber !== "number" || !Number.isInteger(partNumber) || partNumber < 1 || partNumber > MAX_PART_NUMBER) {
        throw new HttpError(400, `partNumber must be a whole number from 1 to ${MAX_PART_NUMBER}`);
      }
      if (found.status !== "pending-upload") throw new HttpError(409, "The upload is already complete");
      return ok(service.parts.urlFor(found.id, partNumber));
    });

    table.post("/self/uploads/:id/complete-multipart-upload", (request) => {
      const { upload: found } = ownUpload(state, service.requireUser(request).id, request.params.id!);
      const outcome = service.parts.complete(found.id, bodyOf(request).parts);
      if (!outcome.ok) throw new HttpError(outcome.status, outcome.message);
      Object.assign(found, { status: "upload-complete", sizeBytes: outcome.sizeBytes, fileSize: String(outcome.sizeBytes), updatedAt: state.nowIso() });
      // The assembled file is what the upload's presigned URL serves from now on.
      const assembled = service.parts.stats(found.id).assembled;
      if (assembled) service.storage.put(`uploads/${found.id}`, { contentType: found.mimeType, bytes: assembled });
      return ok(found);
    });

    table.post("/self/uploads/:id/refresh-multipart-credentials", (request) => {
      const { upload: found } = ownUpload(state, service.requireUser(request).id, request.params.id!);
      if (found.status !== "pending-upload") throw new HttpError(409, "The upload is already complete");
      service.parts.refresh(found.id);
      return ok(withTarget(found, service));
    });

    table.get("/self/uploads/:id", (request) => {
      const { upload: found } = visibleUpload(state, service.requireUser(request).id, request.params.id!);
      notePoll(state, found);
      return ok(found);
    });

    table.delete("/self/uploads/:id", (request) => {
      const { upload: found } = ownUpload(state, service.requireUser(request).id, request.params.id!);
      found.deletedAt = state.nowIso();
      return ok(null);
    });

    table.get("/self/uploads/:id/get-presigned-url", (request) => {
      const user = service.requireUser(request);
      const { upload: found } = visibleUpload(state, user.id, request.params.id!);
      const file = uploadsData(state).files.get(found.id) ?? defaultFile(found);
      return ok(mediaUrl(service, `uploads/${found.id}`, file));
    });
  },

  seed(state, seed) {
    if (seed === "empty") return;
    state.accounts.push(account(WORKSPACE_USERS.reader.id, WORKSPACE_USERS.reader.email, "Rae", "Reader"), account(WORKSPACE_USERS.peer.id, WORKSPACE_USERS.peer.email, "Pat", "Peer"));
    state.sessions.push(...workspaceSessions());
    const files = uploadsData(state).files;
    files.set("upload-1", "tone.webm");
    files.set("ws-dm-document", "one-page.pdf");
  },
};

