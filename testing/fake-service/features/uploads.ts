// Upload files: the presigned URL of an upload's file on the storage origin, and the workspace
// seed (an account with one session of each kind, and another account's sessions that it may
// or may not open). Files come from testing/media, made when first fetched.
import { HttpError, ok } from "../http-types.ts";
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
}

export const uploadsData = (state: FakeState) => state.feature<UploadsData>("uploads", () => ({ files: new Map() }));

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

function upload(sessionId: string, id: string, type: string, mimeType: string, filename: string, durationMs: number | null): ServerUpload {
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
    abstract: type === "vt-document" ? null : "A short test recording.",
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

export const uploadsFeature: Feature = {
  name: "uploads",
  routes(table, service) {
    const { state } = service;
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

