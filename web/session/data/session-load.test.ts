// Opening a session against the fake service: the detail decides the error, the document wins
// over media, the three media requests fail on their own, prefetched sessions need no request.
import { act, renderHook, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useNoteTakerStore } from "../../library/note-taker/note-taker-store.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { requestedPaths, signInAs, startWorkspaceService, WORKSPACE_SESSIONS as S, WORKSPACE_USERS, type FakeService } from "../testing/workspace-service.ts";
import { clearSessionPrefetch } from "./session-prefetch.ts";
import { initialLoadFields, loadSession, type SessionLoadFields } from "./session-load.ts";
import { useSessionData } from "./use-session-data.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
// Real requests to a service in this process: generous on a busy machine.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });
vi.mock("sonner", () => ({ toast: { error: vi.fn(), success: vi.fn() } }));

let service: FakeService;
beforeAll(async () => {
  service = await startWorkspaceService();
});
afterAll(() => service.stop());
beforeEach(async () => {
  service.reset();
  clearSessionPrefetch();
  localStorage.clear();
  capturedLogs.length = 0;
  vi.mocked(toast.error).mockClear();
  // Whether the account has note-taking work is known, so the hook asks nothing besides the load.
  useNoteTakerStore.setState({ hasAssignedSessions: false });
  await signInAs(service);
});

async function load(sessionId: string, options: { forPage?: boolean } = {}): Promise<SessionLoadFields> {
  let fields = initialLoadFields();
  await loadSession(sessionId, { userId: WORKSPACE_USERS.reader.id, isCancelled: () => false, apply: (partial) => (fields = { ...fields, ...partial }), ...options });
  return fields;
}

const stored = (id: string) => structuredClone(service.state.sessions.find((session) => session.id === id)!);

describe("the detail answer decides the error", () => {
  const cases: { name: string; fault: () => Parameters<FakeService["addFault"]>[0]; error: string; log: [string, string] | null }[] = [
    {
      name: "a success envelope with an empty data object",
      fault: () => ({ path: `/self/sessions/${S.video}`, status: 200, body: { status: "success", data: {} } }),
      error: "Session not found",
      log: ["warn", "Session not found"],
    },
    {
      name: "a numeric title",
      fault: () => ({ path: `/self/sessions/${S.video}`, status: 200, body: { status: "success", data: { ...stored(S.video), title: 42 } } }),
      error: "This session could not be displayed because the server returned unexpected data. Please report this.",
      log: ["error", "Session response did not match the expected schema"],
    },
    {
      name: "a dropped connection",
      fault: () => ({ path: `/self/sessions/${S.video}`, disconnect: true }),
      error: "Could not load this session. It may not exist or you may not have access.",
      log: ["warn", "Failed to load session"],
    },
    {
      name: "another user's session, neither shared nor assigned",
      fault: () => ({ path: `/self/sessions/${S.video}`, status: 200, body: { status: "success", data: stored(S.privateOfPeer) } }),
      error: "You do not have access to this session.",
      log: null,
    },
  ];
  it.each(cases)("$name", async ({ fault, error, log }) => {
    service.addFault(fault());
    const fields = await load(S.video);
    expect(fields).toMatchObject({ error, loading: false });
    expect(requestedPaths(service)).toEqual([`/self/sessions/${S.video}`]);
    if (log) expect(capturedLogs.filter((record) => record.level === log[0]).map((record) => record.message)).toEqual([log[1]]);
    else expect(capturedLogs).toEqual([]);
  });

  it("names the schema issue in the error log", async () => {
    service.addFault({ path: `/self/sessions/${S.video}`, status: 200, body: { status: "success", data: { ...stored(S.video), title: 42 } } });
    await load(S.video);
    expect(capturedLogs.find((record) => record.level === "error")?.data).toEqual([expect.stringMatching(/^data\.title: /)]);
  });

  it("opens a shared session of another user and one the user takes notes for", async () => {
    for (const id of [S.sharedByPeer, S.assignedToReader]) {
      const fields = await load(id);
      expect(fields).toMatchObject({ error: null, loading: false, session: { id } });
      expect(fields.transcript.length).toBeGreaterThan(0);
    }
  });
});

describe("media and documents", () => {
  it("loads the media's bookmarks, address and default transcript", async () => {
    const fields = await load(S.sharedByPeer, { forPage: true });
    expect(fields).toMatchObject({
      recordingUploadId: "ws-shared-upload",
      isVideo: false,
      isPdf: false,
      duration: 20_000,
      abstract: "A short test recording.",
      keywords: ["test"],
      bookmarks: [{ id: "bookmark-3", colour: "purple", wordIndex: null, timestamp: 2000 }],
      audioUrl: expect.stringContaining("/objects/uploads%2Fws-shared-upload?"),
      loading: false,
    });
    expect(fields.transcript[0]).toMatchObject({ text: "Today", start: 0 });
  });

  it("takes a session with a document and media as a document session", async () => {
    const fields = await load(S.documentAndMedia, { forPage: true });
    expect(fields).toMatchObject({ isPdf: true, documentUploadId: "ws-dm-document", recordingUploadId: null, audioUrl: null, transcript: [], loading: false });
    expect(fields.pdfUrl).toContain("/objects/uploads%2Fws-dm-document?");
    expect(requestedPaths(service)).toEqual([`/self/sessions/${S.documentAndMedia}`, "/self/uploads/ws-dm-document/get-presigned-url"]);
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("shows the document toast when the document's address fails", async () => {
    service.addFault({ path: "/self/uploads/ws-dm-document/get-presigned-url", status: 500 });
    const fields = await load(S.documentAndMedia);
    expect(fields).toMatchObject({ isPdf: true, pdfUrl: null, error: null, loading: false });
    expect(toast.error).toHaveBeenCalledExactlyOnceWith("Unable to load the document. Try refreshing the page.");
    expect(messagesAt("warn")).toEqual(["Failed to load PDF document URL"]);
  });

  it.each([
    { failing: "/self/uploads/ws-shared-upload/bookmarks", emptied: "bookmarks" },
    { failing: "/self/uploads/ws-shared-upload/get-presigned-url", emptied: "audioUrl" },
    { failing: "/self/uploads/ws-shared-upload/voices/list", emptied: "transcript" },
  ] as const)("a failing $emptied request empties only its field", async ({ failing, emptied }) => {
    service.addFault({ path: failing, status: 500 });
    const fields = await load(S.sharedByPeer);
    const initial = initialLoadFields();
    expect(fields[emptied]).toEqual(initial[emptied]);
    for (const other of (["bookmarks", "audioUrl", "transcript"] as const).filter((name) => name !== emptied)) expect(fields[other]).not.toEqual(initial[other]);
    expect(fields).toMatchObject({ error: null, loading: false });
  });

  it("gives no transcript but an address while the default voice is being made", async () => {
    const fields = await load(S.processingVoice);
    expect(fields.transcript).toEqual([]);
    expect(fields.audioUrl).toContain("/objects/uploads%2Fws-processing-upload?");
    expect(requestedPaths(service)).not.toContain("/self/uploads/ws-processing-upload/voices/default");
  });

  it("finishes a session without uploads with empty fields", async () => {
    const fields = await load(S.noUploads);
    expect(fields).toEqual({ ...initialLoadFields(), session: expect.objectContaining({ id: S.noUploads }), loading: false });
  });
});

describe("useSessionData", () => {
  it("sets nothing and toasts nothing when unmounted mid-load", async () => {
    service.addFault({ path: `/self/sessions/${S.documentAndMedia}`, delayMs: 150, times: 1 });
    service.addFault({ path: "/self/uploads/ws-dm-document/get-presigned-url", status: 500 });
    const { result, unmount } = renderHook(() => useSessionData(S.documentAndMedia));
    expect(result.current.loading).toBe(true);
    unmount();
    await waitFor(() => expect(service.requests().map((request) => request.status)).toEqual([200]), { timeout: 10_000 });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(requestedPaths(service)).toEqual([`/self/sessions/${S.documentAndMedia}`]);
    expect(result.current).toMatchObject({ loading: true, session: null });
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("counts the session's note-taker as note-taker mode and keeps speaker names per session", async () => {
    const { result } = renderHook(() => useSessionData(S.assignedToReader));
    await waitFor(() => expect(result.current.loading).toBe(false), { timeout: 10_000 });
    expect(result.current).toMatchObject({ noteTakerMode: true, user: { id: WORKSPACE_USERS.reader.id }, collaboration: undefined });

    act(() => result.current.speakerConfig.onRecolour("0", "var(--color-speaker-2)"));
    act(() => result.current.speakerConfig.onRename("0", "Lecturer"));
    expect(result.current.speakerNames).toEqual({ "0": "Lecturer" });
    expect(result.current.speakerColoursMap).toEqual({ "0": "var(--color-speaker-2)" });

    const own = renderHook(() => useSessionData(S.sharedByPeer));
    await waitFor(() => expect(own.result.current.loading).toBe(false), { timeout: 10_000 });
    expect(own.result.current).toMatchObject({ noteTakerMode: false, speakerNames: {} });
  });
});
