// Seeded accounts and sessions. Every run starts from the base seed (deterministic ids, texts
// and times, so tests can name them); `--demo` adds a fuller library for trying the app out.
import type { FakeAccount, ServerSession, ServerUpload } from "./records.ts";
import type { FakeState } from "./state.ts";

export type SeedName = "base" | "demo" | "empty";

/** The password of every seeded account. */
export const SEED_PASSWORD = "Password1!";

export const SEED_USERS = {
  student: { id: "user-student", email: "student@vantrel.test" },
  noteTaker: { id: "user-notetaker", email: "notetaker@vantrel.test" },
  instructor: { id: "user-instructor", email: "instructor@vantrel.test" },
  /** A student whose account has no first name. */
  unnamed: { id: "user-unnamed", email: "unnamed@vantrel.test" },
  /** An organisation's student whose organisation sets no notes turnaround. */
  orgStudent: { id: "user-org-student", email: "orgstudent@vantrel.test" },
} as const;

const SEED_TIME = Date.parse("2025-01-06T09:00:00.000Z");
const DAY = 24 * 60 * 60 * 1000;
const iso = (time: number) => new Date(time).toISOString();

function account(id: string, email: string, first: string, last: string, role: string, meta: Record<string, unknown> = {}): FakeAccount {
  const created = iso(SEED_TIME - 90 * DAY);
  return {
    password: SEED_PASSWORD,
    user: {
      id,
      email,
      name: { firstName: first, lastName: last, fullName: `${first} ${last}` },
      role,
      meta: { vt: { createdAt: created, updatedAt: created }, ...meta },
      deleted: false,
      location: "GB",
    },
  };
}

function unnamedAccount(): FakeAccount {
  const base = account(SEED_USERS.unnamed.id, SEED_USERS.unnamed.email, "", "Student", "student");
  return { ...base, user: { ...base.user, name: { firstName: null, lastName: "Student", fullName: "Student" } } };
}

function seedAccounts(): FakeAccount[] {
  return [
    account(SEED_USERS.student.id, SEED_USERS.student.email, "Sam", "Student", "student"),
    account(SEED_USERS.noteTaker.id, SEED_USERS.noteTaker.email, "Noel", "Taker", "Service Provider"),
    unnamedAccount(),
    account(SEED_USERS.instructor.id, SEED_USERS.instructor.email, "Ivy", "Instructor", "student", {
      korrinthAdmin: {
        userId: "korrinth-instructor",
        user_type: "instructor",
        organization: { id: "org-1", name: "Example College" },
        services: { summary_notes: { enabled: 1, turnaround_time: 48, enabled_specific: 0, permission_anytime: 1, periods: [] } },
      },
    }),
    account(SEED_USERS.orgStudent.id, SEED_USERS.orgStudent.email, "Olive", "Member", "student", {
      korrinthAdmin: {
        userId: "korrinth-org-student",
        user_type: "student",
        organization: { id: "org-1", name: "Example College" },
        services: { summary_notes: { enabled: 1, enabled_specific: 0, permission_anytime: 1, periods: [] } },
      },
    }),
  ];
}

function mediaUpload(sessionId: string, id: string, at: number, durationMs: number): ServerUpload {
  return {
    id,
    sessionId,
    type: "vt-desktop-recording",
    filename: "recording.mov",
    mimeType: "video/quicktime",
    sizeBytes: 52_428_800,
    fileSize: "52428800",
    duration: durationMs,
    status: "upload-complete",
    createdAt: iso(at),
    updatedAt: iso(at),
    deletedAt: null,
    title: null,
    abstract: "A lecture recording.",
    ostraneProjectStatus: null,
    uploadSource: "desktop",
    keywords: ["lecture"],
    quiz: null,
  };
}

/** An upload of another kind, shaped like the recording above. */
export function fileUpload(sessionId: string, id: string, at: number, kind: "audio" | "pdf", durationMs: number | null): ServerUpload {
  const file = kind === "audio"
    ? { type: "vt-mobile-recording", filename: "recording.m4a", mimeType: "audio/mp4", sizeBytes: 8_388_608 }
    : { type: "vt-document", filename: "slides.pdf", mimeType: "application/pdf", sizeBytes: 1_048_576 };
  return { ...mediaUpload(sessionId, id, at, 0), ...file, fileSize: String(file.sizeBytes), duration: durationMs, abstract: null, keywords: [] };
}

/** A session record with no uploads, orders or folder, updated an hour after `at`. */
export function session(id: string, userId: string, title: string, at: number, extra: Partial<ServerSession> = {}): ServerSession {
  return {
    id,
    userId,
    title,
    createdAt: iso(at),
    updatedAt: iso(at + 60 * 60 * 1000),
    originalCreatedAt: iso(at),
    deletedAt: null,
    archivedAt: null,
    isShared: false,
    folderId: null,
    noteTakerId: null,
    podiumHardwareId: null,
    uploads: [],
    orders: [],
    ...extra,
  };
}

function baseSessions(): ServerSession[] {
  const student = SEED_USERS.student.id;
  return [
    session("session-1", student, "Cell Biology: Mitosis", SEED_TIME - 2 * DAY, {
      uploads: [mediaUpload("session-1", "upload-1", SEED_TIME - 2 * DAY, 3_000_000)],
    }),
    session("session-2", student, "Organic Chemistry Seminar", SEED_TIME - DAY, {
      uploads: [fileUpload("session-2", "upload-2", SEED_TIME - DAY, "audio", 2_400_000), fileUpload("session-2", "upload-3", SEED_TIME - DAY, "pdf", null)],
    }),
    session("session-3", student, "Archived Orientation Talk", SEED_TIME - 30 * DAY, { archivedAt: iso(SEED_TIME - 20 * DAY) }),
    session("session-4", SEED_USERS.instructor.id, "Physics 101: Kinematics", SEED_TIME - 3 * DAY),
  ];
}

const DEMO_TITLES = [
  "Linear Algebra: Eigenvalues",
  "History of Science Lecture",
  "Microeconomics Tutorial",
  "Statistics Lab Briefing",
  "Academic Writing Workshop",
  "Neuroscience Journal Club",
  "Thermodynamics Review",
  "Data Structures: Trees",
  "Modern Poetry Seminar",
  "Genetics Problem Class",
  "Study Group: Exam Prep",
  "Philosophy of Mind",
];

// Video, audio, a PDF alone, nothing, in turn.
function demoUploads(sessionId: string, index: number, at: number): ServerUpload[] {
  const uploadId = `demo-upload-${index + 1}`;
  const duration = 1_200_000 + index * 60_000;
  switch (index % 4) {
    case 0: return [mediaUpload(sessionId, uploadId, at, duration)];
    case 1: return [fileUpload(sessionId, uploadId, at, "audio", duration)];
    case 2: return [fileUpload(sessionId, uploadId, at, "pdf", null)];
    default: return [];
  }
}

function demoSessions(): ServerSession[] {
  return DEMO_TITLES.map((title, index) => {
    const id = `demo-session-${index + 1}`;
    const at = SEED_TIME - (index + 4) * DAY;
    return session(id, SEED_USERS.student.id, title, at, {
      uploads: demoUploads(id, index, at),
    });
  });
}

export function applySeed(state: FakeState, seed: SeedName): void {
  state.clear();
  if (seed === "empty") return;
  state.accounts = seedAccounts();
  state.sessions = baseSessions();
  if (seed === "demo") state.sessions.push(...demoSessions());
}
