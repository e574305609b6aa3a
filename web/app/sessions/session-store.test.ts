import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { SessionSummary } from "../records/session-summary.ts";
import { listSessions, moveSessionToFolder, type ListSessionsOptions, type SessionListResult } from "./sessions-api.ts";
import { clearUserData } from "../wipe/clear-user-data.ts";
import { useSessionStore, useSessionsPage } from "./session-store.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));
vi.mock("./sessions-api.ts", () => ({ listSessions: vi.fn(), moveSessionToFolder: vi.fn() }));

const list = vi.mocked(listSessions);
const move = vi.mocked(moveSessionToFolder);

const summary = (id: string, remoteId: string | null = id): SessionSummary => ({
  localId: id,
  remoteId,
  title: id,
  localCreatedAt: "",
  remoteCreatedAt: "",
  localUpdatedAt: "",
  remoteUpdatedAt: "",
  localDeletedAt: null,
  remoteDeletedAt: null,
  localArchivedAt: null,
  remoteArchivedAt: null,
  remoteIsShared: false,
  folderId: null,
  uploads: [],
  originalCreatedAt: "",
});
const result = (...ids: string[]): SessionListResult => ({ sessions: ids.map((id) => summary(id)), pagination: null, matchingFolderIds: [] });

/** Each call waits until the test answers it. */
function deferredCalls() {
  const pending: { options: ListSessionsOptions; answer(value: SessionListResult): void; fail(error: Error): void }[] = [];
  list.mockImplementation(
    (options) =>
      new Promise((resolve, reject) => {
        pending.push({ options: options ?? {}, answer: resolve, fail: reject });
      }),
  );
  return pending;
}

const store = () => useSessionStore.getState();

beforeEach(() => {
  list.mockReset();
  move.mockReset();
  store().reset();
});

describe("sync", () => {
  it("loads page 1 with the store's paging and the fixed filter, once while running", async () => {
    const calls = deferredCalls();
    const first = store().sync();
    void store().sync();
    expect(calls).toHaveLength(1);
    expect(calls[0]!.options).toEqual({
      perPage: 5,
      currentPage: 1,
      orderBy: "createdAt",
      order: "desc",
      includeArchived: "exclude",
      includeDeleted: "exclude",
      includeSessionsInFolders: "exclude",
    });
    calls[0]!.answer(result("s1"));
    await first;
    expect(store()).toMatchObject({ syncState: "done", pages: { 1: [summary("s1")] } });
    expect(store().lastSyncedAt).not.toBeNull();
  });

  it("records a failure's message", async () => {
    list.mockRejectedValue(new Error("offline"));
    await store().refresh();
    expect(store()).toMatchObject({ syncState: "error", error: "offline" });
  });

  it.each([
    ["refresh", () => store().refresh(), 5],
    ["setPerPage", () => store().setPerPage(10), 10],
  ] as const)("a %s during a sync lands only the newer answer, even when the older answers last", async (_name, restart, perPage) => {
    const calls = deferredCalls();
    const older = store().sync();
    const newer = restart();
    expect(calls.map((call) => call.options.perPage)).toEqual([5, perPage]);
    calls[1]!.answer(result("new"));
    await newer;
    calls[0]!.answer(result("old"));
    await older;
    expect(store()).toMatchObject({ syncState: "done", perPage, pages: { 1: [summary("new")] } });
  });

  it("a wipe during the sync leaves the store empty", async () => {
    const calls = deferredCalls();
    const running = store().sync();
    clearUserData();
    calls[0]!.answer(result("old-user-session"));
    await running;
    expect(store()).toMatchObject({ pages: {}, syncState: "idle", lastSyncedAt: null });
  });
});

describe("a later page", () => {
  it("reads as loading while it is fetched, then as its sessions, an empty answer as done", async () => {
    const calls = deferredCalls();
    const synced = store().sync();
    calls[0]!.answer(result("s1"));
    await synced;
    const { result: shown, rerender } = renderHook(({ page }) => useSessionsPage(page), { initialProps: { page: 1 } });
    expect(shown.current).toMatchObject({ syncState: "done", sessions: [summary("s1")] });
    rerender({ page: 2 });
    expect(shown.current).toMatchObject({ syncState: "syncing", sessions: [] });
    await act(async () => calls[1]!.answer(result("s2")));
    expect(shown.current).toMatchObject({ syncState: "done", sessions: [summary("s2")] });
    rerender({ page: 3 });
    await act(async () => calls[2]!.answer(result()));
    expect(shown.current).toMatchObject({ syncState: "done", sessions: [] });
  });

  it("is fetched again when a refresh drops it from the held pages", async () => {
    let answers = 0;
    list.mockImplementation(async (options) => result(`p${options?.currentPage}-${(answers += 1)}`));
    await store().sync();
    const { result: shown } = renderHook(() => useSessionsPage(3));
    await act(async () => {});
    expect(shown.current.sessions).toEqual([summary("p3-2")]);
    await act(() => store().refresh());
    expect(shown.current).toMatchObject({ syncState: "done", sessions: [summary("p3-4")] });
  });

  it("keeps the held pagination while the list's size is unchanged, so the shown page does not redraw", async () => {
    const paged = (currentPage: number, total: number) => ({ total, perPage: 5, currentPage, lastPage: Math.ceil(total / 5), from: 0, to: 0, prevPage: null, nextPage: null });
    list.mockResolvedValueOnce({ ...result("s1"), pagination: paged(1, 12) });
    await store().sync();
    const held = store().pagination;
    list.mockResolvedValueOnce({ ...result("s2"), pagination: paged(2, 12) });
    await store().fetchPage(2);
    expect(store().pagination).toBe(held);
    list.mockResolvedValueOnce({ ...result("s3"), pagination: paged(3, 16) });
    await store().fetchPage(3);
    expect(store().pagination).toMatchObject({ total: 16, lastPage: 4 });
  });

  it("asked for twice while it loads, is requested once", async () => {
    const calls = deferredCalls();
    const first = store().fetchPage(2);
    const second = store().fetchPage(2);
    expect(calls).toHaveLength(1);
    calls[0]!.answer(result("s2"));
    await Promise.all([first, second]);
    expect(store().pages[2]).toEqual([summary("s2")]);
  });

  it.each([
    ["a new page size", () => store().setPerPage(10)],
    ["a refresh", () => store().refresh()],
    ["a wipe", () => clearUserData()],
  ] as const)("asked for before %s, is dropped when it answers after", async (_name, replace) => {
    const calls = deferredCalls();
    const later = store().fetchPage(2);
    const replaced = replace();
    for (const call of calls.slice(1)) call.answer(result("s1"));
    await replaced;
    calls[0]!.answer(result("old-s2"));
    await later;
    expect(store().pages[2]).toBeUndefined();
  });
});

describe("search", () => {
  it("of two quick searches only the second writes, even when the first answers last", async () => {
    const calls = deferredCalls();
    const first = store().searchSessions("bio");
    const second = store().searchSessions("  chem ");
    expect(calls[1]!.options).toMatchObject({ search: "chem", currentPage: 1, orderBy: "createdAt", order: "desc" });
    calls[1]!.answer(result("chem-1"));
    await second;
    calls[0]!.answer(result("bio-1"));
    await first;
    expect(store()).toMatchObject({ searchQuery: "chem", searchState: "done", searchResults: [summary("chem-1")] });
  });

  it("an empty query clears the search, and a later failure of the older search is ignored", async () => {
    const calls = deferredCalls();
    const running = store().searchSessions("bio");
    await store().searchSessions("   ");
    calls[0]!.fail(new Error("late"));
    await running;
    expect(store()).toMatchObject({ searchQuery: "", searchState: "idle", searchResults: null });
  });

  it("setPerPage reloads page 1 of the list and of the shown search with the new size", async () => {
    list.mockResolvedValue(result("x"));
    await store().searchSessions("bio", 3, { orderBy: "title", order: "asc" });
    list.mockClear();
    await store().setPerPage(10);
    expect(list.mock.calls.map(([options]) => [options?.perPage, options?.currentPage, options?.search, options?.orderBy])).toEqual([
      [10, 1, undefined, "createdAt"],
      [10, 1, "bio", "title"],
    ]);
  });
});

describe("moveToFolder", () => {
  it("moves held and searched sessions that have a remote id, then drops every listed id from the pages", async () => {
    list.mockResolvedValueOnce({ ...result(), sessions: [summary("a"), summary("local-only", null), summary("keep")] });
    await store().sync();
    list.mockResolvedValueOnce(result("found"));
    await store().searchSessions("f");
    move.mockResolvedValue(summary("a"));
    await store().moveToFolder(["a", "local-only", "found"], "folder-1");
    expect(move.mock.calls).toEqual([
      ["a", "folder-1"],
      ["found", "folder-1"],
    ]);
    expect(store().pages[1]!.map((session) => session.localId)).toEqual(["keep"]);
  });

  it("a move that finishes after a wipe leaves the next list alone", async () => {
    list.mockResolvedValueOnce(result("a"));
    await store().sync();
    let finishMove!: () => void;
    move.mockImplementation(() => new Promise((resolve) => (finishMove = () => resolve(summary("a")))));
    const moving = store().moveToFolder(["a"], "f");
    clearUserData();
    list.mockResolvedValueOnce(result("a", "b"));
    await store().sync();
    finishMove();
    await moving;
    expect(store().pages[1]!.map((session) => session.localId)).toEqual(["a", "b"]);
  });

  it("a failed move rejects and removes nothing", async () => {
    list.mockResolvedValueOnce(result("a"));
    await store().sync();
    move.mockRejectedValue(new Error("403"));
    await expect(store().moveToFolder(["a"], "f")).rejects.toThrow("403");
    expect(store().pages[1]).toHaveLength(1);
  });
});
