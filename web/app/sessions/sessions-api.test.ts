import { beforeEach, describe, expect, it, vi } from "vitest";
import { onAuthFailure, setApiBaseUrl } from "../api/client.ts";
import { saveTokens } from "../auth/token-storage.ts";
import { getGuestNoteTakerInfo, getNoteTakerInfo, listAssignedSessions, listNoteTakerSessions } from "./note-taker-api.ts";
import { archiveSession, getSession, listSessions, moveSessionToFolder } from "./sessions-api.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

const BASE = "http://api.test";
const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
let requests: { url: string; method: string; body: unknown }[];

function serve(answer: (url: string) => Response) {
  vi.stubGlobal("fetch", (url: string, init: RequestInit = {}) => {
    requests.push({ url: url.slice(BASE.length), method: init.method ?? "GET", body: init.body === undefined ? undefined : JSON.parse(String(init.body)) });
    return Promise.resolve(answer(url.slice(BASE.length)));
  });
}

const serverSession = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  title: `Title ${id}`,
  createdAt: "2025-01-01T00:00:00.000Z",
  updatedAt: "2025-01-01T01:00:00.000Z",
  originalCreatedAt: "2025-01-01T00:00:00.000Z",
  ...extra,
});

beforeEach(() => {
  setApiBaseUrl(BASE);
  requests = [];
  localStorage.clear();
  sessionStorage.clear();
});

describe("listSessions", () => {
  it("sends exactly the two paging parameters by default and reads an answer without meta", async () => {
    serve(() => json(200, { status: "success", data: [serverSession("s1")] }));
    const result = await listSessions();
    expect(requests[0]!.url).toBe("/self/sessions/list?perPage=20&currentPage=1");
    expect(result.pagination).toBeNull();
    expect(result.matchingFolderIds).toEqual([]);
    expect(result.sessions[0]).toMatchObject({ localId: "s1", remoteId: "s1", uploads: [] });
  });

  it.each([
    ["a long search with surrounding spaces is trimmed and cut to 100", `  ${"a".repeat(150)}  `, `&search=${"a".repeat(100)}`],
    ["a search of spaces is not sent", "     ", ""],
  ])("%s", async (_name, search, expectedTail) => {
    serve(() => json(200, { status: "success", data: [], meta: {} }));
    await listSessions({ search });
    expect(requests[0]!.url).toBe(`/self/sessions/list?perPage=20&currentPage=1${expectedTail}`);
  });

  it("keeps the parameter order and reads pagination and matching folders from meta", async () => {
    const pagination = { total: 1, perPage: 5, currentPage: 2, lastPage: 1, from: 1, to: 1, prevPage: 1, nextPage: null };
    serve(() => json(200, { status: "success", data: [], meta: { pagination, matchingFolderIds: ["f1"] } }));
    const result = await listSessions({ search: "bio", includeArchived: "only", orderBy: "title", currentPage: 2, perPage: 5, order: "asc" });
    expect(requests[0]!.url).toBe("/self/sessions/list?perPage=5&currentPage=2&orderBy=title&order=asc&includeArchived=only&search=bio");
    expect(result).toMatchObject({ pagination, matchingFolderIds: ["f1"] });
  });
});

describe("single-session requests", () => {
  it("percent-encode the id in the path", async () => {
    serve(() => json(200, { status: "success", data: serverSession("a/b?c") }));
    await moveSessionToFolder("a/b?c", null);
    await archiveSession("a/b?c");
    expect(requests.map(({ url, method, body }) => [method, url, body])).toEqual([
      ["PUT", "/self/sessions/a%2Fb%3Fc", { folderId: null }],
      ["PUT", "/self/sessions/a%2Fb%3Fc/archive", {}],
    ]);
  });

  it("getSession answers null for 404 and raises other failures", async () => {
    serve(() => json(404, { message: "gone" }));
    await expect(getSession("s9")).resolves.toBeNull();
    serve(() => json(500, { message: "broken" }));
    await expect(getSession("s9")).rejects.toMatchObject({ status: 500 });
  });
});

describe("note-taker reads", () => {
  const task = { name: "Biology booking", start_time: "09:00", end_time: "10:00", tz: "Europe/London", service_type: "notes" };

  it("read booking details from labels and the first booking label; no labels gives nulls", async () => {
    serve(() =>
      json(200, {
        status: "success",
        data: { calendar_tasks_by_pk: { ...task, labels: { "Course Code": "BIO101", College: "North" }, booking_labels: [{ course_name: "Biology" }] } },
      }),
    );
    await expect(getNoteTakerInfo("s1")).resolves.toEqual({ ...task, courseCode: "BIO101", college: "North", courseName: "Biology" });
    serve(() => json(200, { status: "success", data: { calendar_tasks_by_pk: task } }));
    await expect(getNoteTakerInfo("s1")).resolves.toMatchObject({ courseCode: null, college: null, courseName: null });
    serve(() => json(500, {}));
    await expect(getNoteTakerInfo("s1")).resolves.toBeNull();
  });

  it("reads the booking labels beside the task when the task has none", async () => {
    serve(() => json(200, { status: "success", data: { calendar_tasks_by_pk: task, booking_labels: [{ course_name: "Outer" }] } }));
    await expect(getNoteTakerInfo("s1")).resolves.toMatchObject({ courseName: "Outer" });
    serve(() => json(200, { status: "success", data: { calendar_tasks_by_pk: { ...task, booking_labels: [{ course_name: "Inner" }] }, booking_labels: [{ course_name: "Outer" }] } }));
    await expect(getNoteTakerInfo("s1")).resolves.toMatchObject({ courseName: "Inner" });
  });

  it("a guest read answering 403 gives null without a renewal or a sign-out, and encodes the id", async () => {
    await saveTokens({ accessToken: "a", accessTokenExpiresAt: "2099-01-01T00:00:00Z", refreshToken: "r", refreshTokenExpiresAt: "2099-01-01T00:00:00Z" }, true);
    const signedOut = vi.fn();
    const stop = onAuthFailure(signedOut);
    const seen: { url: string; headers: unknown }[] = [];
    vi.stubGlobal("fetch", (url: string, init?: RequestInit) => {
      seen.push({ url, headers: init?.headers });
      return Promise.resolve(json(403, { message: "forbidden" }));
    });
    await expect(getGuestNoteTakerInfo("x/y")).resolves.toBeNull();
    stop();
    expect(seen).toEqual([{ url: `${BASE}/sessions/x%2Fy/notetaker-info`, headers: undefined }]);
    expect(signedOut).not.toHaveBeenCalled();
    expect(localStorage.getItem("accessToken")).toBe("a");
  });

  it.each(["", ".", ".."])("an id of %j reaches no path: reads give nothing, writes fail, nothing is sent", async (id) => {
    await saveTokens({ accessToken: "a", accessTokenExpiresAt: "2099-01-01T00:00:00Z", refreshToken: "r", refreshTokenExpiresAt: "2099-01-01T00:00:00Z" }, true);
    serve(() => json(200, { status: "success", data: serverSession("other") }));
    await expect(getSession(id)).rejects.toMatchObject({ name: "InvalidIdError" });
    await expect(moveSessionToFolder(id, "f1")).rejects.toMatchObject({ name: "InvalidIdError" });
    await expect(archiveSession(id)).rejects.toMatchObject({ name: "InvalidIdError" });
    await expect(getNoteTakerInfo(id)).resolves.toBeNull();
    await expect(getGuestNoteTakerInfo(id)).resolves.toBeNull();
    expect(requests).toEqual([]);
  });

  it("assigned tasks are validated (absent list is empty, one bad task fails); deleted uploads are stripped", async () => {
    serve(() => json(200, { status: "success", data: {} }));
    await expect(listAssignedSessions()).resolves.toEqual([]);
    serve(() => json(200, { status: "success", data: { calendar_tasks: [{ id: "t1", updated_at: "x" }, { id: 5 }] } }));
    await expect(listAssignedSessions()).rejects.toThrow();
    serve(() => json(200, { status: "success", data: [serverSession("s1", { uploads: [{ id: "u1", deletedAt: null }, { id: "u2", deletedAt: "2025-01-02" }] })] }));
    const [session] = await listNoteTakerSessions();
    expect(session!.uploads!.map((upload) => upload.id)).toEqual(["u1"]);
  });
});
