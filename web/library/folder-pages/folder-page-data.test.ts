import { beforeEach, describe, expect, it, vi } from "vitest";
import { apiJson } from "../../app/api/client.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { loadFolderWithUploads } from "./folder-page-data.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("../../app/api/client.ts", () => ({ apiJson: vi.fn() }));

const api = vi.mocked(apiJson);
const AT = "2025-01-01T00:00:00.000Z";
const folderSession = (id: string) => ({ id, title: id, createdAt: AT, updatedAt: AT, deletedAt: null, archivedAt: null, originalCreatedAt: AT, folderId: "f1" });
const listed = (id: string) => ({ ...folderSession(id), uploads: [{ id: `${id}-u`, sessionId: id, filename: "a.mov", mimeType: "video/quicktime", duration: 60_000 }] });
const MISSING = "Folder session missing from /self/sessions/list response — uploads will render empty";
const OVERFLOW = "Folder session list exceeded perPage ceiling — uploads for overflow sessions will be missing";

/** The folder holds `inFolder`; list page n holds the ids `pages[n - 1]`. */
function serve(inFolder: string[], pages: string[][]) {
  api.mockImplementation(async (path: string) => {
    if (path === "/self/folders/f1") return { status: "success", data: { id: "f1", title: "F", createdAt: AT, updatedAt: AT, archivedAt: null, deletedAt: null, sessions: inFolder.map(folderSession) } };
    const page = Number(new URLSearchParams(path.split("?")[1]).get("currentPage"));
    return { status: "success", data: (pages[page - 1] ?? []).map(listed), meta: { pagination: { lastPage: pages.length } } };
  });
}

const listPagesAsked = () => api.mock.calls.map(([path]) => path).filter((path) => path.startsWith("/self/sessions/list")).map((path) => new URLSearchParams(path.split("?")[1]).get("currentPage"));

beforeEach(() => {
  api.mockReset();
  capturedLogs.length = 0;
});

describe("loadFolderWithUploads", () => {
  it("asks for the folder and the 1000-session list at once", async () => {
    serve([], [[]]);
    const loading = loadFolderWithUploads("f1");
    expect(api.mock.calls.map(([path]) => path)).toEqual(["/self/folders/f1", "/self/sessions/list?perPage=1000&currentPage=1&includeSessionsInFolders=include"]);
    await loading;
  });

  it.each([
    { name: "all on the first page", inFolder: ["a", "b"], pages: [["a", "b", "x"]], asked: ["1"], missing: [], overflow: false },
    { name: "one missing from a single page", inFolder: ["a", "gone"], pages: [["a"]], asked: ["1"], missing: ["gone"], overflow: false },
    { name: "found on the third page", inFolder: ["a", "c"], pages: [["a"], ["b"], ["c"], ["d"]], asked: ["1", "2", "3"], missing: [], overflow: false },
    { name: "past the tenth further page", inFolder: ["late"], pages: [...Array.from({ length: 11 }, (_, n) => [`p${n}`]), ["late"]], asked: Array.from({ length: 11 }, (_, n) => String(n + 1)), missing: ["late"], overflow: true },
  ])("$name", async ({ inFolder, pages, asked, missing, overflow }) => {
    serve(inFolder, pages);
    const detail = await loadFolderWithUploads("f1");
    expect(listPagesAsked()).toEqual(asked);
    const withoutUploads = detail.sessions.filter((session) => session.uploads.length === 0).map((session) => session.localId);
    expect(withoutUploads).toEqual(missing);
    expect(capturedLogs.filter((record) => record.message === MISSING).map((record) => record.data)).toEqual(missing.map((sessionLocalId) => ({ folderId: "f1", sessionLocalId })));
    expect(messagesAt("warn").includes(OVERFLOW)).toBe(overflow);
  });
});
