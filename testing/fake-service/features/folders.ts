// The folder endpoints: the list and details with the caller's role, create, rename, share,
// archive and restore, the access lists of viewers and collaborators, people searches and
// invitations. Only a folder's owner may manage it.
import { HttpError, ok } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import type { ServerUser } from "../records.ts";
import { SEED_USERS } from "../seed.ts";
import type { FakeState } from "../state.ts";

type AccessRole = "viewer" | "author";

export interface FakeFolder {
  id: string;
  ownerId: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  archivedAt: string | null;
  deletedAt: string | null;
  isShared: boolean;
}

interface AccessGrant {
  userId: string;
  role: AccessRole;
  createdAt: string;
}

interface FoldersData {
  folders: FakeFolder[];
  access: Map<string, AccessGrant[]>;
  /** Grant results forced per user id (any word, sent as it is). */
  grantOutcomes: Map<string, string>;
  /** Invitation statuses forced per lower-case e-mail address. */
  inviteOutcomes: Map<string, string>;
  /** The invitation answer's `welcomeEmails`: sent as it is, or left out ("absent"). */
  welcomeEmails: unknown;
}

const WELCOME_SENT = { status: "sent" };

const foldersData = (state: FakeState) =>
  state.feature<FoldersData>("folders", () => ({ folders: [], access: new Map(), grantOutcomes: new Map(), inviteOutcomes: new Map(), welcomeEmails: WELCOME_SENT }));

const ACCESS_PAGE_SIZE = 20;
const PEOPLE_PAGE_SIZE = 20;

/** The people of the seeded organisation: UUID-shaped ids, so people searches can resolve them. */
export const ORG_PEOPLE_COUNT = 60;
export const orgPersonId = (n: number): string => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const FIRST_NAMES = ["Ada", "Ben", "Cleo", "Dev", "Eva", "Finn", "Gia", "Hugo", "Isla", "Jon", "Kai", "Lena"];
const LAST_NAMES = ["Archer", "Baker", "Carter", "Dalton", "Ellis"];
export function orgPersonName(n: number): { firstName: string; lastName: string } {
  return { firstName: FIRST_NAMES[(n - 1) % FIRST_NAMES.length]!, lastName: `${LAST_NAMES[Math.floor((n - 1) / FIRST_NAMES.length)]!}` };
}

/** Seeded folders the folder and sharing tests name. */
export const SEED_FOLDERS = {
  /** The instructor's shared folder: 45 viewers, 2 collaborators, a session archived in the past. */
  sharedWithMany: "folder-shared-many",
  /** The instructor's shared folder with 7 collaborators besides the owner: 8 authors. */
  manyAuthors: "folder-many-authors",
  /** The instructor's private folder. */
  instructorPrivate: "folder-instructor-private",
} as const;

/**
 * Forces the results of later grants per user id, the statuses of invitations per address, and
 * the invitations' `welcomeEmails` (an object sent as it is, "absent" to leave it out, null for
 * the usual "sent").
 */
export function setFolderOutcomes(state: FakeState, outcomes: { grants?: Record<string, unknown>; invites?: Record<string, unknown>; welcomeEmails?: unknown }): void {
  const data = foldersData(state);
  if (outcomes.welcomeEmails !== undefined) data.welcomeEmails = outcomes.welcomeEmails ?? WELCOME_SENT;
  for (const [userId, result] of Object.entries(outcomes.grants ?? {})) {
    if (result === null) data.grantOutcomes.delete(userId);
    else data.grantOutcomes.set(userId, String(result));
  }
  for (const [email, status] of Object.entries(outcomes.invites ?? {})) {
    if (status === null) data.inviteOutcomes.delete(email.toLowerCase());
    else data.inviteOutcomes.set(email.toLowerCase(), String(status));
  }
}

/** Gives people access to a folder as they are (tests and seeds). */
export function addFolderAccess(state: FakeState, folderId: string, grants: readonly { userId: string; role: AccessRole }[], createdAt = "2024-12-02T09:00:00.000Z"): void {
  const data = foldersData(state);
  const list = data.access.get(folderId) ?? [];
  data.access.set(folderId, list);
  for (const grant of grants) list.push({ ...grant, createdAt });
}

function roleOf(state: FakeState, folder: FakeFolder, userId: string): "owner" | AccessRole | null {
  if (folder.ownerId === userId) return "owner";
  return foldersData(state).access.get(folder.id)?.find((grant) => grant.userId === userId)?.role ?? null;
}

/** Puts folders in place as they are (generated libraries). */
export function addFolders(state: FakeState, folders: readonly FakeFolder[]): void {
  foldersData(state).folders.push(...folders);
}

/** Whether the user owns the folder or was given access to it (sessions may be moved there). */
export function folderVisibleTo(state: FakeState, userId: string, folderId: string): boolean {
  const folder = foldersData(state).folders.find((item) => item.id === folderId);
  return folder !== undefined && roleOf(state, folder, userId) !== null;
}

/** Ids of the user's folders whose titles contain the (lower-case) search text. */
export function folderIdsMatching(state: FakeState, userId: string, search: string): string[] {
  return foldersData(state)
    .folders.filter((folder) => roleOf(state, folder, userId) !== null && folder.title.toLowerCase().includes(search))
    .map((folder) => folder.id);
}

function fullName(state: FakeState, userId: string) {
  return { fullName: state.findUser(userId)?.name.fullName ?? userId };
}

function folderRecord(state: FakeState, folder: FakeFolder, userId: string) {
  const grants = foldersData(state).access.get(folder.id) ?? [];
  return {
    id: folder.id,
    title: folder.title,
    createdAt: folder.createdAt,
    updatedAt: folder.updatedAt,
    archivedAt: folder.archivedAt,
    deletedAt: folder.deletedAt,
    isShared: folder.isShared ? 1 : 0,
    sharedBy: folder.ownerId === userId ? null : fullName(state, folder.ownerId),
    authors: [folder.ownerId, ...grants.filter((grant) => grant.role === "author").map((grant) => grant.userId)].map((id) => fullName(state, id)),
    sharedWithCount: grants.length,
    myAccessRole: roleOf(state, folder, userId),
  };
}

function visibleFolder(state: FakeState, user: ServerUser, id: string): FakeFolder {
  const folder = foldersData(state).folders.find((item) => item.id === id);
  if (!folder || roleOf(state, folder, user.id) === null) throw new HttpError(404, "Folder not found");
  return folder;
}

function ownedFolder(state: FakeState, user: ServerUser, id: string): FakeFolder {
  const folder = visibleFolder(state, user, id);
  if (folder.ownerId !== user.id) throw new HttpError(403, "Only the folder's owner may do this");
  return folder;
}

const bodyOf = (body: unknown) => (body !== null && typeof body === "object" ? (body as Record<string, unknown>) : {});

function studentRecord(user: ServerUser) {
  return { userId: user.id, firstName: user.name.firstName ?? "", lastName: user.name.lastName ?? "", email: user.email };
}

export const foldersFeature: Feature = {
  name: "folders",
  routes(table, service) {
    const { state } = service;
    const data = () => foldersData(state);

    table.get("/self/folders/list", (request) => {
      const user = service.requireUser(request);
      return ok(data().folders.filter((folder) => roleOf(state, folder, user.id) !== null).map((folder) => folderRecord(state, folder, user.id)));
    });

    table.post("/self/folders", (request) => {
      const user = service.requireUser(request);
      const body = bodyOf(request.body);
      if (typeof body.title !== "string" || body.title.trim() === "") throw new HttpError(400, "title is required");
      if (typeof body.localFolderId !== "string" || body.localFolderId === "") throw new HttpError(400, "localFolderId is required");
      const now = state.nowIso();
      const folder: FakeFolder = { id: state.nextId("folder"), ownerId: user.id, title: body.title, createdAt: now, updatedAt: now, archivedAt: null, deletedAt: null, isShared: body.isShared === true };
      data().folders.unshift(folder);
      return ok(folderRecord(state, folder, user.id), undefined, 201);
    });

    table.get("/self/folders/:id", (request) => {
      const user = service.requireUser(request);
      const folder = visibleFolder(state, user, request.params.id!);
      const sessions = state.sessions
        .filter((session) => session.folderId === folder.id)
        .map(({ id, title, createdAt, updatedAt, deletedAt, archivedAt, originalCreatedAt, folderId, isShared }) => ({ id, title, createdAt, updatedAt, deletedAt, archivedAt, originalCreatedAt, folderId, isShared }));
      return ok({ ...folderRecord(state, folder, user.id), sessions });
    });

    table.put("/self/folders/:id", (request) => {
      const user = service.requireUser(request);
      const folder = ownedFolder(state, user, request.params.id!);
      const body = bodyOf(request.body);
      if ("title" in body) {
        if (typeof body.title !== "string" || body.title.trim() === "") throw new HttpError(400, "title must be a non-empty text");
        folder.title = body.title;
      }
      if (typeof body.isShared === "boolean") folder.isShared = body.isShared;
      folder.updatedAt = state.nowIso();
      return ok(folderRecord(state, folder, user.id));
    });

    for (const [action, archived] of [["archive", true], ["unarchive", false]] as const) {
      table.put(`/self/folders/:id/${action}`, (request) => {
        const folder = ownedFolder(state, service.requireUser(request), request.params.id!);
        folder.archivedAt = archived ? state.nowIso() : null;
        return ok(null);
      });
    }

    table.get("/self/folders/:id/access", (request) => {
      const user = service.requireUser(request);
      const folder = ownedFolder(state, user, request.params.id!);
      const role: AccessRole = request.query.get("role") === "author" ? "author" : "viewer";
      const all = (data().access.get(folder.id) ?? []).filter((grant) => grant.role === role);
      const start = Number(request.query.get("cursor") ?? 0) || 0;
      const page = all.slice(start, start + ACCESS_PAGE_SIZE);
      const grants = page.flatMap((grant) => {
        const person = state.findUser(grant.userId);
        return person ? [{ ...studentRecord(person), createdAt: grant.createdAt, role: grant.role }] : [];
      });
      const next = start + ACCESS_PAGE_SIZE;
      return ok({ grants, nextCursor: next < all.length ? String(next) : null, totalCount: all.length });
    });

    table.post("/self/folders/:id/access", (request) => {
      const user = service.requireUser(request);
      const folder = ownedFolder(state, user, request.params.id!);
      if (folder.archivedAt !== null) throw new HttpError(422, "The folder is archived");
      const body = bodyOf(request.body);
      const role: AccessRole = body.role === "author" ? "author" : "viewer";
      const requested = Array.isArray(body.grants) ? body.grants : [];
      const grants = data().access.get(folder.id) ?? [];
      data().access.set(folder.id, grants);
      const results = requested.map((entry) => {
        const userId = String(bodyOf(entry).userId ?? "");
        const forced = data().grantOutcomes.get(userId);
        if (forced !== undefined) return { userId, result: forced };
        if (!state.findUser(userId) || userId === folder.ownerId) return { userId, result: userId === folder.ownerId ? "not_eligible" : "not_found" };
        const existing = grants.find((grant) => grant.userId === userId);
        if (existing?.role === role) return { userId, result: "already_shared" };
        if (existing) {
          existing.role = role;
          return { userId, result: "regranted" };
        }
        grants.push({ userId, role, createdAt: state.nowIso() });
        return { userId, result: "granted" };
      });
      return ok({ results });
    });

    table.delete("/self/folders/:id/access/:userId", (request) => {
      const folder = ownedFolder(state, service.requireUser(request), request.params.id!);
      const grants = data().access.get(folder.id) ?? [];
      const index = grants.findIndex((grant) => grant.userId === request.params.userId);
      if (index === -1) throw new HttpError(404, "No such access");
      grants.splice(index, 1);
      return ok(null);
    });

    const searchPeople = (request: Parameters<Parameters<typeof table.get>[1]>[0]) => {
      const user = service.requireUser(request);
      const query = (request.query.get("q") ?? "").toLowerCase();
      const ids = (request.query.get("userIds") ?? "").split(",").filter((id) => id !== "");
      const people = state.accounts.map((account) => account.user).filter((person) => person.id !== user.id);
      const matches = people.filter((person) => query === "" || `${person.name.fullName} ${person.email}`.toLowerCase().includes(query));
      const start = Number(request.query.get("cursor") ?? 0) || 0;
      const next = start + PEOPLE_PAGE_SIZE;
      const page = matches.slice(start, next);
      // The records of the asked-for ids come with the first page, whatever the query.
      const asked = start === 0 ? people.filter((person) => ids.includes(person.id) && !page.includes(person)) : [];
      return ok({ students: [...page, ...asked].map(studentRecord), nextCursor: next < matches.length ? String(next) : null });
    };
    table.get("/self/students", searchPeople);
    table.get("/self/collaborators", searchPeople);

    table.post("/self/students/invite", (request) => {
      service.requireUser(request);
      const students = Array.isArray(bodyOf(request.body).students) ? (bodyOf(request.body).students as unknown[]) : [];
      const results = students.map((entry) => {
        const { email, firstName, lastName } = bodyOf(entry);
        if (typeof email !== "string" || !email.includes("@")) return { email: String(email ?? ""), status: "error", message: "invalid email" };
        const forced = data().inviteOutcomes.get(email.toLowerCase());
        if (forced !== undefined) return { email, status: forced };
        if (state.findAccountByEmail(email)) return { email, status: "already_in_org" };
        const now = state.nowIso();
        const first = typeof firstName === "string" ? firstName : "";
        const last = typeof lastName === "string" ? lastName : "";
        const invited: ServerUser = {
          id: state.nextId("user"),
          email,
          name: { firstName: first, lastName: last, fullName: `${first} ${last}`.trim() },
          role: "student",
          meta: { vt: { createdAt: now, updatedAt: now } },
          deleted: false,
          location: "GB",
        };
        state.accounts.push({ user: invited, password: "" });
        return { email, status: "invited", student: studentRecord(invited) };
      });
      const welcomeEmails = data().welcomeEmails;
      return ok(welcomeEmails === "absent" ? { results } : { results, welcomeEmails });
    });
  },

  seed(state, seed) {
    if (seed === "empty") return;
    const folders = foldersData(state);
    const folder = (id: string, ownerId: string, title: string, extra: Partial<FakeFolder> = {}): FakeFolder => ({
      id,
      ownerId,
      title,
      createdAt: "2024-12-01T09:00:00.000Z",
      updatedAt: "2024-12-01T09:00:00.000Z",
      archivedAt: null,
      deletedAt: null,
      isShared: false,
      ...extra,
    });
    folders.folders.push(
      folder("folder-1", SEED_USERS.student.id, "Biology"),
      folder("folder-2", SEED_USERS.instructor.id, "Physics 101 (shared)", { isShared: true }),
      folder("folder-3", SEED_USERS.student.id, "Last Term", { archivedAt: "2024-12-20T09:00:00.000Z" }),
    );
    folders.access.set("folder-2", [{ userId: SEED_USERS.student.id, role: "viewer", createdAt: "2024-12-02T09:00:00.000Z" }]);
    const physics = state.sessions.find((session) => session.id === "session-4");
    if (physics) physics.folderId = "folder-2";
    seedOrganisation(state, folder);
  },
};

function seedOrganisation(state: FakeState, folder: (id: string, ownerId: string, title: string, extra?: Partial<FakeFolder>) => FakeFolder): void {
  const created = "2024-11-01T09:00:00.000Z";
  for (let n = 1; n <= ORG_PEOPLE_COUNT; n += 1) {
    const { firstName, lastName } = orgPersonName(n);
    state.accounts.push({
      password: "",
      user: {
        id: orgPersonId(n),
        email: `${firstName}.${lastName}${n}@college.test`.toLowerCase(),
        name: { firstName, lastName, fullName: `${firstName} ${lastName}` },
        role: "student",
        meta: { vt: { createdAt: created, updatedAt: created } },
        deleted: false,
        location: "GB",
      },
    });
  }
  const instructor = SEED_USERS.instructor.id;
  foldersData(state).folders.push(
    folder(SEED_FOLDERS.sharedWithMany, instructor, "Lecture Series (shared)", { isShared: true, createdAt: "2024-12-03T09:00:00.000Z" }),
    folder(SEED_FOLDERS.manyAuthors, instructor, "Department Recordings", { isShared: true, createdAt: "2024-12-04T09:00:00.000Z" }),
    folder(SEED_FOLDERS.instructorPrivate, instructor, "Lecture Drafts", { createdAt: "2024-12-05T09:00:00.000Z" }),
  );
  addFolderAccess(state, SEED_FOLDERS.sharedWithMany, [
    ...Array.from({ length: 45 }, (_, index) => ({ userId: orgPersonId(index + 1), role: "viewer" as const })),
    { userId: orgPersonId(46), role: "author" },
    { userId: orgPersonId(47), role: "author" },
  ]);
  addFolderAccess(state, SEED_FOLDERS.manyAuthors, Array.from({ length: 7 }, (_, index) => ({ userId: orgPersonId(50 + index), role: "author" as const })));
  const at = "2025-01-03T09:00:00.000Z";
  const base = { userId: instructor, createdAt: at, updatedAt: at, originalCreatedAt: at, deletedAt: null, isShared: true, noteTakerId: null, podiumHardwareId: null, uploads: [], orders: [] };
  state.sessions.push(
    { ...base, id: "session-series-1", title: "Series: Opening Lecture", archivedAt: null, folderId: SEED_FOLDERS.sharedWithMany },
    { ...base, id: "session-series-old", title: "Series: Archived Rehearsal", archivedAt: "2025-01-05T09:00:00.000Z", folderId: SEED_FOLDERS.sharedWithMany },
  );
}
