import { beforeEach, describe, expect, it, vi } from "vitest";
import { apiJson } from "../../app/api/client.ts";
import { messagesAt } from "../../app/services/testing/captured-log.ts";
import { grantFolderAccess, inviteStudents, listFolderAuthors, revokeFolderAccess, searchStudents, walkFolderAccess } from "./folder-access-api.ts";
import { folderCapabilities } from "./folder-records.ts";
import { archiveFolder, createFolder, getFolder, listFolders, listFoldersWithCounts } from "./folders-api.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("../../app/api/client.ts", () => ({ apiJson: vi.fn() }));

const api = vi.mocked(apiJson);
const ok = (data: unknown) => ({ status: "success", data });
const NOW = Date.now();
const at = (offsetMs: number) => new Date(NOW + offsetMs).toISOString();
const folder = (id: string, extra: Record<string, unknown> = {}) => ({ id, title: `Folder ${id}`, createdAt: at(0), updatedAt: at(0), archivedAt: null, deletedAt: null, ...extra });
const session = (id: string, extra: Record<string, unknown> = {}) => ({ id, title: id, createdAt: at(0), updatedAt: at(0), deletedAt: null, archivedAt: null, originalCreatedAt: at(0), folderId: "f", ...extra });

function answer(byPath: Record<string, unknown>) {
  api.mockImplementation(async (path: string) => {
    if (!(path in byPath)) throw new Error(`unexpected ${path}`);
    const value = byPath[path];
    if (value instanceof Error) throw value;
    return value;
  });
}

beforeEach(() => {
  api.mockReset();
});

it.each([".", ".."])("a folder id of %j is refused before any request", async (id) => {
  await expect(getFolder(id)).rejects.toMatchObject({ name: "InvalidIdError" });
  await expect(archiveFolder(id)).rejects.toMatchObject({ name: "InvalidIdError" });
  await expect(revokeFolderAccess("f1", id)).rejects.toMatchObject({ name: "InvalidIdError" });
  expect(api).not.toHaveBeenCalled();
});

describe("folder records", () => {
  it("a missing role reads null (no capabilities) in lists but owner in a create answer", async () => {
    answer({ "/self/folders/list": ok([folder("f1")]), "/self/folders": ok(folder("f2")) });
    const [listed] = await listFolders();
    expect(listed).toMatchObject({ localId: "f1", remoteId: "f1", myAccessRole: null, authors: [], sharedBy: null });
    expect(folderCapabilities(listed)).toEqual({ canRecord: false, canManage: false });
    const created = await createFolder("New", "local-1");
    expect(created.myAccessRole).toBe("owner");
    expect(api).toHaveBeenLastCalledWith("/self/folders", { method: "POST", body: { title: "New", localFolderId: "local-1" } });
    expect(folderCapabilities({ myAccessRole: "author" })).toEqual({ canRecord: true, canManage: false });
  });

  it.each([
    [1, true],
    ["1", true],
    ["true", true],
    [0, false],
    ["0", false],
    ["false", false],
    ["", false],
    [null, false],
  ])("isShared %j reads %s", async (isShared, expected) => {
    answer({ "/self/folders/list": ok([folder("f1", { isShared })]) });
    expect((await listFolders())[0]!.remoteIsShared).toBe(expected);
  });

  it("rejects an answer that is not in shape", async () => {
    answer({ "/self/folders/list": ok([{ id: 3 }]) });
    await expect(listFolders()).rejects.toThrow();
  });
});

describe("listFoldersWithCounts", () => {
  it("counts live sessions of shared folders, all of private ones, and survives a failed detail", async () => {
    const sessions = [session("past", { archivedAt: at(-1000) }), session("future", { archivedAt: at(60_000) }), session("odd", { deletedAt: "not a time" })];
    answer({
      "/self/folders/list": ok([folder("shared", { isShared: true }), folder("private"), folder("broken", { myAccessRole: "viewer" })]),
      "/self/folders/shared": ok({ ...folder("shared", { isShared: true, myAccessRole: "author" }), sessions }),
      "/self/folders/private": ok({ ...folder("private"), sessions }),
      "/self/folders/broken": new Error("down"),
    });
    const folders = await listFoldersWithCounts();
    expect(folders.map((item) => [item.localId, item.sessionCount, item.myAccessRole, item.sessionCountFailed ?? false])).toEqual([
      ["shared", 2, "author", false],
      ["private", 3, null, false],
      ["broken", 0, "viewer", true],
    ]);
    expect(messagesAt("warn")).toContain("Failed to fetch session count for folder");
  });

  it("reads at most 6 details at a time and keeps the list's order", async () => {
    const ids = Array.from({ length: 14 }, (_, index) => `f${index}`);
    let running = 0;
    let most = 0;
    api.mockImplementation(async (path: string) => {
      if (path === "/self/folders/list") return ok(ids.map((id) => folder(id)));
      running += 1;
      most = Math.max(most, running);
      // Later folders answer sooner, so the order is not the order of the answers.
      for (let tick = 0; tick < 20 - Number(path.slice(-1)); tick += 1) await Promise.resolve();
      running -= 1;
      return ok({ ...folder(path.split("/").pop()!), sessions: [] });
    });
    const folders = await listFoldersWithCounts();
    expect(most).toBe(6);
    expect(folders.map((item) => item.localId)).toEqual(ids);
  });
});

describe("access, people and invitations", () => {
  it("encode ids in access paths and read unknown grant outcomes", async () => {
    answer({ "/self/folders/a%2Fb/access": ok({ results: [{ userId: "u1", result: "revoked" }, { userId: "u2", result: "granted" }] }), "/self/folders/a%2Fb/access/u%3F1": undefined });
    const granted = await grantFolderAccess("a/b", [{ userId: "u1" }, { userId: "u2" }]);
    expect(granted.results.map((row) => row.result)).toEqual(["unknown", "granted"]);
    expect(api).toHaveBeenLastCalledWith("/self/folders/a%2Fb/access", { method: "POST", body: { grants: [{ userId: "u1" }, { userId: "u2" }], role: "viewer" } });
    await revokeFolderAccess("a/b", "u?1");
    expect(api).toHaveBeenLastCalledWith("/self/folders/a%2Fb/access/u%3F1", { method: "DELETE" });
  });

  it("reads an access page without cursor and count as null and 0", async () => {
    answer({ "/self/folders/f1/access?role=author&cursor=c1": ok({ grants: [] }) });
    await expect(listFolderAuthors("f1", "c1")).resolves.toEqual({ grants: [], nextCursor: null, totalCount: 0 });
  });

  it("stops walking at the fiftieth page and returns its cursor", async () => {
    const load = vi.fn(async (_id: string, cursor: string | null) => ({ grants: [], nextCursor: `c${Number((cursor ?? "c0").slice(1)) + 1}`, totalCount: 0 }));
    const walked = await walkFolderAccess(load, "f1");
    expect(load).toHaveBeenCalledTimes(50);
    expect(walked.remainingCursor).toBe("c50");
    expect(messagesAt("warn")).toContain("Stopped walking folder-access pages at the cap");
  });

  it("sends only UUID-shaped user ids, and no query at all when there is nothing to send", async () => {
    const uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    api.mockResolvedValue(ok({ students: [] }));
    await searchStudents({ userIds: ["abc", uuid] });
    await searchStudents({});
    expect(api.mock.calls.map(([path]) => path)).toEqual([`/self/students?userIds=${uuid}`, "/self/students"]);
  });

  it("reads invitation answers: no welcomeEmails is sent, a negative skipped count fails", async () => {
    answer({ "/self/students/invite": ok({ results: [{ email: "a@x", status: "already_in_org" }, { email: "b@x", status: "odd" }] }) });
    const read = await inviteStudents({ students: [{ email: "a@x", firstName: "A", lastName: "X" }] });
    expect(read).toEqual({ results: [{ email: "a@x", status: "already_in_org" }, { email: "b@x", status: "unknown" }], welcomeEmails: { status: "sent" } });
    answer({ "/self/students/invite": ok({ results: [], welcomeEmails: { status: "partial", skipped: -1 } }) });
    await expect(inviteStudents({ students: [] })).rejects.toThrow();
  });
});
