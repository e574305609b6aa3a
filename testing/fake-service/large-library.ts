// A large, deterministic library for one user, for browser tests and the benchmark: numbered
// sessions with varied titles and uploads, folders, some of each archived, some sessions in
// folders, and professional-notes orders on some sessions.
import { addFolders, type FakeFolder } from "./features/folders.ts";
import { addProNotesOrder } from "./features/orders.ts";
import type { ServerSession, ServerUpload } from "./records.ts";
import { fileUpload } from "./seed.ts";
import type { FakeState } from "./state.ts";

export interface LargeLibraryOptions {
  userId: string;
  sessions: number;
  folders: number;
}

export interface LargeLibrarySummary {
  sessions: number;
  folders: number;
  archivedSessions: number;
  archivedFolders: number;
  sessionsInFolders: number;
}

const SUBJECTS = ["Algebra", "Biology", "Chemistry", "Drama", "Economics", "French", "Geology", "History", "Informatics", "Journalism", "Kinesiology", "Law"];
const KINDS = ["Lecture", "Seminar", "Tutorial", "Lab", "Review"];
const ORDER_STATUSES = ["completed", "pending-task-creation", "assigned", "order-cancelled"];

const START = Date.parse("2024-01-01T09:00:00.000Z");
const HOUR = 60 * 60 * 1000;
const iso = (time: number) => new Date(time).toISOString();
const pad = (n: number, width: number) => String(n).padStart(width, "0");

/** "Biology Seminar 0002" for index 1. */
export function largeLibraryTitle(index: number): string {
  return `${SUBJECTS[index % SUBJECTS.length]} ${KINDS[index % KINDS.length]} ${pad(index + 1, 4)}`;
}

function uploadsFor(sessionId: string, index: number, at: number): ServerUpload[] {
  const recording = fileUpload(sessionId, `${sessionId}-u1`, at, "audio", 600_000 + (index % 50) * 60_000);
  switch (index % 3) {
    case 0: return [{ ...recording, type: "vt-desktop-recording", filename: "recording.mov", mimeType: "video/quicktime" }];
    case 1: return [recording, fileUpload(sessionId, `${sessionId}-u2`, at, "pdf", null)];
    default: return [fileUpload(sessionId, `${sessionId}-u1`, at, "pdf", null)];
  }
}

/**
 * Replaces nothing: adds `sessions` sessions ("large-session-1" ...) and `folders` folders
 * ("large-folder-1" ...) for the user. Every 10th session and every 20th folder is archived;
 * every 4th session sits in a folder.
 */
export function addLargeLibrary(state: FakeState, { userId, sessions, folders }: LargeLibraryOptions): LargeLibrarySummary {
  const summary: LargeLibrarySummary = { sessions, folders, archivedSessions: 0, archivedFolders: 0, sessionsInFolders: 0 };
  const made: FakeFolder[] = [];
  for (let index = 0; index < folders; index += 1) {
    const at = iso(START + index * HOUR);
    const archived = index % 20 === 19;
    if (archived) summary.archivedFolders += 1;
    made.push({ id: `large-folder-${index + 1}`, ownerId: userId, title: `Module ${pad(index + 1, 3)} ${SUBJECTS[index % SUBJECTS.length]}`, createdAt: at, updatedAt: at, archivedAt: archived ? at : null, deletedAt: null, isShared: false });
  }
  addFolders(state, made);
  for (let index = 0; index < sessions; index += 1) {
    const id = `large-session-${index + 1}`;
    const at = START + index * HOUR;
    const archived = index % 10 === 9;
    const folderId = folders > 0 && index % 4 === 3 ? made[index % folders]!.id : null;
    if (archived) summary.archivedSessions += 1;
    if (folderId) summary.sessionsInFolders += 1;
    const session: ServerSession = {
      id,
      userId,
      title: largeLibraryTitle(index),
      createdAt: iso(at),
      updatedAt: iso(at + HOUR),
      originalCreatedAt: iso(at),
      deletedAt: null,
      archivedAt: archived ? iso(at + HOUR) : null,
      isShared: false,
      folderId,
      noteTakerId: null,
      podiumHardwareId: null,
      uploads: uploadsFor(id, index, at),
      orders: [],
    };
    state.sessions.push(session);
    if (index % 7 === 0) addProNotesOrder(state, id, ORDER_STATUSES[(index / 7) % ORDER_STATUSES.length]!, iso(at + HOUR));
  }
  return summary;
}
