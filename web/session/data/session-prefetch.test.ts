// The prefetch cache against the fake service's request log.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearUserData } from "../../app/wipe/clear-user-data.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { requestedPaths, signInAs, startWorkspaceService, WORKSPACE_SESSIONS as S, WORKSPACE_USERS, type FakeService } from "../testing/workspace-service.ts";
import { initialLoadFields, loadSession } from "./session-load.ts";
import {
  clearSessionPrefetch,
  getPrefetchedSession,
  invalidatePrefetchedSession,
  prefetchSession,
  prefetchSessions,
  PREFETCH_STORAGE_KEY,
  PREFETCH_TTL_MS,
  prefetchesSettled,
  restorePrefetchCache,
} from "./session-prefetch.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
// Real requests to a service in this process: generous on a busy machine.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const SEVEN = [S.video, S.document, S.documentAndMedia, S.processingVoice, S.noUploads, S.sharedByPeer, S.assignedToReader];
const detailGets = (service: FakeService) => requestedPaths(service).filter((path) => /^\/self\/sessions\/[^/]+$/.test(path));
const storedIds = () => (JSON.parse(sessionStorage.getItem(PREFETCH_STORAGE_KEY) ?? "[]") as [string, unknown][]).map(([id]) => id);

let service: FakeService;
beforeAll(async () => {
  service = await startWorkspaceService();
});
afterAll(() => service.stop());
beforeEach(async () => {
  await prefetchesSettled();
  service.reset();
  clearSessionPrefetch();
  capturedLogs.length = 0;
  await signInAs(service);
});
afterEach(() => vi.useRealTimers());

const settled = prefetchesSettled;

async function open(sessionId: string) {
  let fields = initialLoadFields();
  await loadSession(sessionId, { userId: WORKSPACE_USERS.reader.id, isCancelled: () => false, apply: (partial) => (fields = { ...fields, ...partial }) });
  return fields;
}

describe("prefetching", () => {
  it("prefetches only the first five of seven ids, once each", async () => {
    prefetchSessions(SEVEN);
    prefetchSessions(SEVEN);
    await settled();
    expect(detailGets(service)).toEqual(SEVEN.slice(0, 5).map((id) => `/self/sessions/${id}`));
    expect(storedIds().sort()).toEqual(SEVEN.slice(0, 5).sort());
  });

  it("opens a fresh entry without a request and fetches again after 300 s", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    prefetchSession(S.sharedByPeer);
    await settled();
    service.clearRequests();

    const fresh = await open(S.sharedByPeer);
    expect(requestedPaths(service)).toEqual([]);
    expect(fresh).toMatchObject({ loading: false, recordingUploadId: "ws-shared-upload", bookmarks: [{ id: "bookmark-3" }] });
    expect(fresh.transcript.length).toBeGreaterThan(0);
    expect(fresh.audioUrl).toContain("ws-shared-upload");

    vi.setSystemTime(Date.now() + PREFETCH_TTL_MS);
    expect(getPrefetchedSession(S.sharedByPeer)).toBeNull();
    expect(storedIds()).toEqual([]);
    await open(S.sharedByPeer);
    expect(detailGets(service)).toEqual([`/self/sessions/${S.sharedByPeer}`]);
  });

  it("asks only for the document's address when a prefetched document session opens", async () => {
    prefetchSession(S.documentAndMedia);
    await settled();
    service.clearRequests();
    const fields = await open(S.documentAndMedia);
    expect(requestedPaths(service)).toEqual(["/self/uploads/ws-dm-document/get-presigned-url"]);
    expect(fields).toMatchObject({ isPdf: true, recordingUploadId: null });
  });

  it("evicts the entry fetched first when a sixth arrives", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const six = SEVEN.slice(0, 6);
    // The first is fetched last in time order but earliest by the clock: eviction goes by fetchedAt.
    for (const [index, id] of six.entries()) {
      vi.setSystemTime(Date.parse("2026-01-01T10:00:00Z") + (index === 1 ? 0 : 1000 + index * 1000));
      prefetchSession(id);
      await settled();
    }
    expect(storedIds()).toHaveLength(5);
    expect(getPrefetchedSession(six[1]!)).toBeNull();
    expect(six.filter((id) => getPrefetchedSession(id) !== null)).toEqual(six.filter((_, index) => index !== 1));
  });

  it("stores nothing from a prefetch that settles after a clear or a wipe", async () => {
    for (const clear of [clearSessionPrefetch, () => void clearUserData({ preserveRecordings: true })]) {
      service.addFault({ path: `/self/sessions/${S.video}`, delayMs: 100, times: 1 });
      prefetchSession(S.video);
      clear();
      await signInAs(service);
      await settled();
      expect(getPrefetchedSession(S.video)).toBeNull();
      expect(sessionStorage.getItem(PREFETCH_STORAGE_KEY)).toBeNull();
    }
  });

  it("writes an answer to sessionStorage later, at once when the page is hidden, and not after a clear", async () => {
    await prefetchSession(S.video);
    expect([getPrefetchedSession(S.video) !== null, storedIds()]).toEqual([true, []]);
    globalThis.dispatchEvent(new Event("pagehide"));
    expect(storedIds()).toEqual([S.video]);

    await prefetchSession(S.document);
    clearSessionPrefetch();
    await settled();
    expect(sessionStorage.getItem(PREFETCH_STORAGE_KEY)).toBeNull();
  });

  it("logs a failed prefetch, stores nothing, and tries again next time", async () => {
    service.addFault({ path: `/self/sessions/${S.video}`, status: 500, times: 1 });
    prefetchSession(S.video);
    await settled();
    expect(messagesAt("warn")).toEqual(["Session prefetch failed"]);
    expect(getPrefetchedSession(S.video)).toBeNull();
    prefetchSession(S.video);
    await settled();
    expect(getPrefetchedSession(S.video)).not.toBeNull();
    invalidatePrefetchedSession(S.video);
    expect([getPrefetchedSession(S.video), storedIds()]).toEqual([null, []]);
  });
});

describe("restoring from sessionStorage", () => {
  it("keeps fresh entries of a page reload", async () => {
    prefetchSession(S.sharedByPeer);
    await settled();
    restorePrefetchCache();
    expect(getPrefetchedSession(S.sharedByPeer)?.sessionDetail).toMatchObject({ id: S.sharedByPeer, isShared: true });
  });

  it.each([
    ["text that is no JSON", "{not json"],
    ["pairs of the wrong shape", JSON.stringify([["ws-video", { sessionDetail: { id: 7 } }]])],
    ["an object instead of pairs", JSON.stringify({ "ws-video": {} })],
  ])("starts empty with one warning from %s", (_name, value) => {
    sessionStorage.setItem(PREFETCH_STORAGE_KEY, value);
    restorePrefetchCache();
    expect(messagesAt("warn")).toEqual(["Failed to parse prefetch cache from sessionStorage"]);
    expect(getPrefetchedSession(S.video)).toBeNull();
  });
});
