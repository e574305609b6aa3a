// The sessions and folders requests and stores against the fake service.
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { expect, storeSignIn, test } from "./harness-fixtures.ts";

const paths = (service: FakeService) => service.requests().map((request) => request.url);

test("the session store lists loose live sessions and searches them", async ({ page, openHarness, fakeService }) => {
  await openHarness();
  await storeSignIn(page, fakeService);
  fakeService.clearRequests();
  const seen = await page.evaluate(async () => {
    const store = window.__vtStores.stores.useSessionStore;
    await store.getState().sync();
    await store.getState().searchSessions("  chem ");
    const state = store.getState();
    return { page1: state.pages[1].map((s: { localId: string }) => s.localId), results: state.searchResults.map((s: { localId: string }) => s.localId), total: state.pagination.total };
  });
  expect(seen).toEqual({ page1: ["session-2", "session-1"], results: ["session-2"], total: 2 });
  expect(paths(fakeService)).toEqual([
    "/self/sessions/list?perPage=5&currentPage=1&orderBy=createdAt&order=desc&includeArchived=exclude&includeDeleted=exclude&includeSessionsInFolders=exclude",
    "/self/sessions/list?perPage=5&currentPage=1&orderBy=createdAt&order=desc&includeArchived=exclude&includeDeleted=exclude&includeSessionsInFolders=exclude&search=chem",
  ]);
});

test("folders sync with their counts and roles; ids in paths are encoded", async ({ page, openHarness, fakeService }) => {
  await openHarness();
  await storeSignIn(page, fakeService);
  const seen = await page.evaluate(async () => {
    const store = window.__vtStores.stores.useFolderStore;
    await store.getState().sync();
    const created = await store.getState().createFolder("Chemistry");
    const missing = await window.__vtStores.sessions.getSession("no/such").catch((error: Error) => error.message);
    return {
      folders: store.getState().folders.map((f: { localId: string; myAccessRole: string; remoteIsShared: boolean }) => [f.localId, f.myAccessRole, f.remoteIsShared]),
      counts: store.getState().sessionCounts,
      createdRole: created.myAccessRole,
      missing,
    };
  });
  expect(seen.folders.slice(1)).toEqual([
    ["folder-1", "owner", false],
    ["folder-2", "viewer", true],
    ["folder-3", "owner", false],
  ]);
  expect(seen.counts).toMatchObject({ "folder-1": 0, "folder-2": 1, "folder-3": 0 });
  expect(seen.createdRole).toBe("owner");
  expect(seen.missing).toBeNull();
  expect(paths(fakeService)).toContain("/self/sessions/no%2Fsuch");
});

test("a wipe during a sync leaves the session store empty", async ({ page, openHarness, fakeService }) => {
  await openHarness();
  await storeSignIn(page, fakeService);
  fakeService.addFault({ path: "/self/sessions/list", delayMs: 300, times: 1 });
  const state = await page.evaluate(async () => {
    const store = window.__vtStores.stores.useSessionStore;
    const running = store.getState().sync();
    await window.__vtStores.wipe();
    await running;
    const { pages, syncState } = store.getState();
    return { pages, syncState };
  });
  expect(state).toEqual({ pages: {}, syncState: "idle" });
});

test("the guest booking read answers null for a refused session and the details for a booked one", async ({ page, openHarness, fakeService }) => {
  await openHarness();
  const [refused, booked] = await page.evaluate(() =>
    Promise.all([window.__vtStores.sessions.getGuestNoteTakerInfo("session-1"), window.__vtStores.sessions.getGuestNoteTakerInfo("session-4")]),
  );
  expect(refused).toBeNull();
  expect(booked).toMatchObject({ courseCode: "PHY101", college: "Example College", courseName: "Physics 101" });
  expect(paths(fakeService).filter((path) => path.startsWith("/auth"))).toEqual([]);
});
