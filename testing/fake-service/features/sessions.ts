// The session endpoints: the paged and searched list, create, read, rename and move, archive and
// restore, and the note-taker reads (also the guest read of a booking, without a sign-in).
import { HttpError, ok } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import type { ServerSession } from "../records.ts";
import type { FakeState } from "../state.ts";
import { SEED_USERS } from "../seed.ts";
import { folderIdsMatching, folderVisibleTo } from "./folders.ts";
import { sessionByLocalId, sessionVisibleTo, upload, uploadsData } from "./uploads.ts";

interface Booking {
  id: string;
  name: string | null;
  start_time: string | null;
  end_time: string | null;
  tz: string;
  service_type: string;
  status: string | null;
  updated_at: string;
  labels: Record<string, string>;
  booking_labels: { course_name: string }[];
}

interface SessionsData {
  /** Session id → the note-taking booking of that session. */
  bookings: Map<string, Booking>;
  /** User id → ids of the sessions that user takes notes for. */
  noteTaking: Map<string, string[]>;
}

const sessionsData = (state: FakeState) => state.feature<SessionsData>("sessions", () => ({ bookings: new Map(), noteTaking: new Map() }));

const FILTERS = ["includeArchived", "includeDeleted", "includeSessionsInFolders"] as const;
const FILTER_FIELD = { includeArchived: "archivedAt", includeDeleted: "deletedAt", includeSessionsInFolders: "folderId" } as const;

function passes(session: ServerSession, filter: (typeof FILTERS)[number], mode: string | null): boolean {
  const set = session[FILTER_FIELD[filter]] !== null;
  if (mode === "only") return set;
  if (mode === "include") return true;
  // The server's default is "exclude" for each filter.
  return !set;
}

function positive(text: string | null, fallback: number): number {
  const value = Number(text ?? fallback);
  if (!Number.isInteger(value) || value < 1) throw new HttpError(400, "paging parameters must be positive whole numbers");
  return value;
}

function withLiveUploads(session: ServerSession): ServerSession {
  return { ...session, uploads: session.uploads.filter((upload) => upload.deletedAt === null) };
}

function ownSession(state: FakeState, userId: string, id: string): ServerSession {
  const session = state.sessions.find((item) => item.id === id && item.userId === userId);
  if (!session) throw new HttpError(404, "Session not found");
  return session;
}

function bookingAnswer(booking: Booking | undefined) {
  return ok({ calendar_tasks_by_pk: booking ?? null });
}

export const sessionsFeature: Feature = {
  name: "sessions",
  routes(table, service) {
    const { state } = service;

    table.get("/self/sessions", (request) => ok(state.sessionsOf(service.requireUser(request).id).map(withLiveUploads)));

    table.get("/self/sessions/list", (request) => {
      const user = service.requireUser(request);
      const perPage = positive(request.query.get("perPage"), 20);
      const currentPage = positive(request.query.get("currentPage"), 1);
      const search = (request.query.get("search") ?? "").trim().toLowerCase();
      const orderBy = request.query.get("orderBy") ?? "createdAt";
      const direction = request.query.get("order") === "asc" ? 1 : -1;
      if (!["createdAt", "title", "updatedAt"].includes(orderBy)) throw new HttpError(400, "unknown orderBy");
      const key = orderBy as "createdAt" | "title" | "updatedAt";
      const matching = state
        .sessionsOf(user.id)
        .filter((session) => FILTERS.every((filter) => passes(session, filter, request.query.get(filter))))
        .filter((session) => search === "" || session.title.toLowerCase().includes(search))
        .sort((a, b) => direction * a[key].localeCompare(b[key]));
      const total = matching.length;
      const lastPage = Math.max(1, Math.ceil(total / perPage));
      const from = (currentPage - 1) * perPage;
      const page = matching.slice(from, from + perPage).map(withLiveUploads);
      const matchingFolderIds = search === "" ? [] : folderIdsMatching(state, user.id, search);
      return ok(page, {
        pagination: {
          total,
          perPage,
          currentPage,
          lastPage,
          from: page.length === 0 ? 0 : from + 1,
          to: from + page.length,
          prevPage: currentPage > 1 ? currentPage - 1 : null,
          nextPage: currentPage < lastPage ? currentPage + 1 : null,
        },
        matchingFolderIds,
      });
    });

    table.get("/self/sessions/list/notetaker", (request) => {
      const user = service.requireUser(request);
      const ids = sessionsData(state).noteTaking.get(user.id) ?? [];
      return ok(state.sessions.filter((session) => ids.includes(session.id)));
    });

    table.get("/self/sessions/assigned-sessions", (request) => {
      const user = service.requireUser(request);
      const ids = sessionsData(state).noteTaking.get(user.id) ?? [];
      const tasks = ids.flatMap((id) => {
        const booking = sessionsData(state).bookings.get(id);
        // The caller asks for captioning work only.
        return booking && booking.service_type === "captioning" ? [{ id: booking.id, name: booking.name, status: booking.status, start_time: booking.start_time, end_time: booking.end_time, service_type: booking.service_type, updated_at: booking.updated_at }] : [];
      });
      return ok({ calendar_tasks: tasks });
    });

    table.post("/self/sessions", (request) => {
      const user = service.requireUser(request);
      const body = (request.body ?? {}) as Record<string, unknown>;
      if (typeof body.title !== "string" || body.title.trim() === "") throw new HttpError(400, "title is required");
      if (typeof body.localSessionId === "string" && uploadsData(state).refuseRepeatedLocalSessionId && sessionByLocalId(state, user.id, body.localSessionId)) {
        throw new HttpError(409, "A session with this localSessionId exists");
      }
      const now = state.nowIso();
      const session: ServerSession = {
        id: state.nextId("session"),
        userId: user.id,
        title: body.title,
        createdAt: now,
        updatedAt: now,
        originalCreatedAt: now,
        deletedAt: null,
        archivedAt: null,
        isShared: false,
        folderId: null,
        noteTakerId: null,
        podiumHardwareId: null,
        localSessionId: typeof body.localSessionId === "string" ? body.localSessionId : null,
        uploads: [],
        orders: [],
      };
      state.sessions.push(session);
      return ok(session, undefined, 201);
    });

    // The detail also answers a shared session of another user and one the caller takes notes for,
    // and the caller's own session by the localSessionId it was created with.
    table.get("/self/sessions/:id", (request) => {
      const userId = service.requireUser(request).id;
      const session =
        state.sessions.find((item) => item.id === request.params.id && sessionVisibleTo(item, userId)) ?? sessionByLocalId(state, userId, request.params.id!);
      if (!session) throw new HttpError(404, "Session not found");
      return ok(withLiveUploads(session));
    });

    table.put("/self/sessions/:id", (request) => {
      const session = ownSession(state, service.requireUser(request).id, request.params.id!);
      const body = (request.body ?? {}) as Record<string, unknown>;
      if ("title" in body) {
        if (typeof body.title !== "string" || body.title.trim() === "") throw new HttpError(400, "title must be a non-empty text");
        session.title = body.title;
      }
      if ("folderId" in body) {
        if (body.folderId !== null && (typeof body.folderId !== "string" || !folderVisibleTo(state, session.userId, body.folderId))) {
          throw new HttpError(404, "Folder not found");
        }
        session.folderId = body.folderId;
      }
      session.updatedAt = state.nowIso();
      return ok(withLiveUploads(session));
    });

    for (const [action, archived] of [["archive", true], ["unarchive", false]] as const) {
      table.put(`/self/sessions/:id/${action}`, (request) => {
        const session = ownSession(state, service.requireUser(request).id, request.params.id!);
        session.archivedAt = archived ? state.nowIso() : null;
        return ok(null);
      });
    }

    table.get("/self/sessions/:id/notetaker-info", (request) => {
      service.requireUser(request);
      return bookingAnswer(sessionsData(state).bookings.get(request.params.id!));
    });

    // The guest read needs no token; a session without a booking is refused as the server does.
    table.get("/sessions/:id/notetaker-info", (request) => {
      const booking = sessionsData(state).bookings.get(request.params.id!);
      if (!booking) throw new HttpError(403, "Forbidden");
      return bookingAnswer(booking);
    });
  },

  seed(state, seed) {
    if (seed === "empty") return;
    const data = sessionsData(state);
    data.noteTaking.set(SEED_USERS.noteTaker.id, ["session-4"]);
    data.bookings.set("session-4", {
      id: "task-1",
      name: "Physics 101 note-taking",
      start_time: "2025-01-03T09:00:00.000Z",
      end_time: "2025-01-03T10:30:00.000Z",
      tz: "Europe/London",
      service_type: "notetaking",
      status: "assigned",
      updated_at: "2025-01-02T12:00:00.000Z",
      labels: { "Course Code": "PHY101", College: "Example College" },
      booking_labels: [{ course_name: "Physics 101" }],
    });
    seedCaptioning(state);
  },
};

/** Live caption tasks of the note-taker (ids are the sessions' UUIDs), by what they show. */
export const CAPTION_TASKS = {
  london: "3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d01",
  unknownZone: "3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d02",
  nextDay: "3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d03",
  noStart: "3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d04",
  submitted: "3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d05",
  confirmed: "3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d06",
  cancelled: "3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d07",
  inProgress: "3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d08",
} as const;

/** The note-taker's assigned sessions with orders of 24 h, 36 h and no turnaround. */
export const ASSIGNED_ORDER_SESSIONS = [
  { id: "notes-24h", title: "Anatomy Lecture 3", orderId: "ORD-778812", orderStatus: "task-in-progress", turnaroundTime: 24 },
  { id: "notes-36h", title: "Macroeconomics Seminar", orderId: "ORD-441907", orderStatus: "in-review", turnaroundTime: 36 },
  { id: "notes-none", title: "Ethics Tutorial", orderId: "ORD-120033", orderStatus: "pending-task-creation", turnaroundTime: null },
] as const;

/** The owner of the sessions the note-taker works on; no account signs in as them. */
const CLIENT_ID = "user-captioning-client";

function seedCaptioning(state: FakeState): void {
  const data = sessionsData(state);
  const task = (id: string, fields: Partial<Booking>): void =>
    void data.bookings.set(id, {
      id,
      name: "Live captions",
      start_time: "2025-01-14T14:00:00.000Z",
      end_time: "2025-01-14T15:15:00.000Z",
      tz: "Europe/London",
      service_type: "captioning",
      status: "assigned",
      updated_at: "2025-01-10T12:00:00.000Z",
      labels: { "Course Code": "BIO204" },
      booking_labels: [{ course_name: "Cell Biology" }],
      ...fields,
    });
  // Far ahead, so it has not ended while tests run.
  task(CAPTION_TASKS.london, { name: "Cell Biology Live Captions", status: "task-in-progress", start_time: "2031-01-14T14:00:00.000Z", end_time: "2031-01-14T15:15:00.000Z" });
  task(CAPTION_TASKS.unknownZone, { name: null, tz: "Mars/Olympus", status: null, start_time: "2025-02-01T10:00:00.000Z", end_time: "2025-02-01T11:00:00.000Z" });
  task(CAPTION_TASKS.nextDay, { name: "Evening Astronomy", status: "scheduled", start_time: "2025-01-20T22:30:00.000Z", end_time: "2025-01-21T00:30:00.000Z" });
  task(CAPTION_TASKS.noStart, { name: "Unscheduled Review", start_time: null, end_time: null, status: "canceled", updated_at: "2025-03-01T09:00:00.000Z" });
  task(CAPTION_TASKS.submitted, { name: "Genetics Live Captions", status: "in-progress", start_time: "2025-01-08T09:00:00.000Z", end_time: "2025-01-08T10:00:00.000Z" });
  task(CAPTION_TASKS.confirmed, { name: "Chemistry Live Captions", status: "completed", start_time: "2025-01-06T09:00:00.000Z", end_time: "2025-01-06T10:00:00.000Z" });
  task(CAPTION_TASKS.cancelled, { name: "Cancelled Lecture", status: "cancelled", start_time: "2025-01-05T09:00:00.000Z", end_time: "2025-01-05T10:00:00.000Z" });
  task(CAPTION_TASKS.inProgress, { name: "Statistics Live Captions", status: "task-in-progress", start_time: "2025-01-04T09:00:00.000Z", end_time: "2025-01-04T10:00:00.000Z" });

  const at = "2025-01-08T10:05:00.000Z";
  const base = { createdAt: at, updatedAt: at, originalCreatedAt: at, deletedAt: null, archivedAt: null, isShared: false, folderId: null, noteTakerId: null, podiumHardwareId: null, orders: [] };
  // The captioner's submitted recording, made from the task's id as its local session id.
  state.sessions.push({
    ...base,
    id: "live-submitted",
    userId: SEED_USERS.noteTaker.id,
    title: "Genetics Live Captions",
    localSessionId: CAPTION_TASKS.submitted,
    uploads: [upload("live-submitted", "live-upload-1", "vt-instant-session", "audio/webm", "captioner-session.webm", 2_000)],
  });
  uploadsData(state).files.set("live-upload-1", "tone.webm");
  for (const order of ASSIGNED_ORDER_SESSIONS) {
    state.sessions.push({
      ...base,
      id: order.id,
      userId: CLIENT_ID,
      noteTakerId: SEED_USERS.noteTaker.id,
      title: order.title,
      uploads: [],
      ...({ orderId: order.orderId, orderStatus: order.orderStatus, orderOptions: order.turnaroundTime === null ? {} : { turnaroundTime: order.turnaroundTime } } as object),
    });
  }
  data.noteTaking.set(SEED_USERS.noteTaker.id, [...(data.noteTaking.get(SEED_USERS.noteTaker.id) ?? []), ...Object.values(CAPTION_TASKS), ...ASSIGNED_ORDER_SESSIONS.map((order) => order.id)]);
}
