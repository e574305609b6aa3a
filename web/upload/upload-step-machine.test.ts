// @vitest-environment node
// The step machine against the fake service and its part store over real HTTP, with the fake
// host's recording-file commands over real files behind a stand-in host global, the real
// recovery index (in an in-memory localStorage) and the real staged bookmarks. Outcomes are
// judged by what the part store assembled and what the service and host were asked.
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHostError, FakeRecordingFiles, fixtureBytes, type ProbeStep } from "../../testing/fake-host/index.ts";
import { bookmarksData } from "../../testing/fake-service/features/bookmarks.ts";
import { startFakeService, type FakeService } from "../../testing/fake-service/index.ts";
import { setApiBaseUrl } from "../app/api/index.ts";
import { setTokenSource } from "../app/api/token-source.ts";
import { installStubHost, type StubHost } from "../app/desktop/testing/stub-host.ts";
import type { HostCommandName } from "../app/desktop/host-commands.ts";
import { useUploadRecoveryStore, type PendingSession, type UploadPlan } from "../app/services/recovery-index.ts";
import { useUploadProgressStore } from "../app/services/upload-progress.ts";
import { stageBookmark, stagedBookmarkTimestamps } from "../recording/staged-bookmarks.ts";
import { createNativeUploadDependencies, createUploadPlan, runQueuedNativeUpload, type NativeUploadDependencies } from "./index.ts";

const MiB = 1_048_576;
const PART = 5_242_880;
const STUDENT = "user-student";
const FAST_RETRY = { attempts: 3, baseDelayMs: 1 };

let service: FakeService;
let directory: string;
let files: FakeRecordingFiles;
let host: StubHost;
let generation = 0;
let warnings: string[] = [];
let online = true;

vi.setConfig({ testTimeout: 60_000 });

function memoryStorage(): Storage {
  const values = new Map<string, string>();
  return {
    get length() {
      return values.size;
    },
    key: (index) => [...values.keys()][index] ?? null,
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, String(value)),
    removeItem: (key) => void values.delete(key),
    clear: () => values.clear(),
  };
}

const sha256 = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");
const recovery = () => useUploadRecoveryStore.getState();
const entryOf = (id: string) => recovery().pendingSessions.find((item) => item.recoveryId === id);
const planOf = (id: string) => entryOf(id)?.upload;
/** The plan as localStorage holds it now (what a restart would find). */
const storedPlan = (id: string): UploadPlan | undefined =>
  (JSON.parse(localStorage.getItem("vt-upload-recovery") ?? '{"state":{"pendingSessions":[]}}').state.pendingSessions as PendingSession[]).find((item) => item.recoveryId === id)?.upload;
const requestsTo = (method: string, pattern: RegExp) => service.requests().filter((request) => request.method === method && pattern.test(request.path));
const hostCalls = (cmd: string) => host.calls.filter((call) => call.cmd === cmd);
const uploadsOfSession = (sessionId: string) => service.state.sessions.find((session) => session.id === sessionId)?.uploads.map((upload) => upload.id) ?? [];

/** A queued native recording of `size` pattern bytes on disk, with its plan. */
function queue(id: string, size: number, extra: Partial<PendingSession> = {}): PendingSession {
  files.addFile(id, size);
  const entry: PendingSession = {
    recoveryId: id,
    type: "recording",
    title: "Screen recording",
    filename: "screen-recording.mov",
    mimeType: "video/quicktime",
    durationMs: 60_000,
    blobSizeBytes: size,
    createdAt: Date.now(),
    localSessionId: `local-${id}`,
    nativeRecordingId: id,
    upload: createUploadPlan({ fileSizeBytes: size, now: Date.now(), ownerUserId: STUDENT }),
    ...extra,
  };
  recovery().addPendingSession(entry);
  return entry;
}

function dependencies(overrides: Partial<NativeUploadDependencies> = {}): NativeUploadDependencies {
  return {
    ...createNativeUploadDependencies({ signal: new AbortController().signal, currentGeneration: () => generation, logWarning: (message) => warnings.push(message), retry: FAST_RETRY }),
    isOnline: () => online,
    ...overrides,
  };
}

/** One attempt on the entry as the index holds it now, as the queue runs it. */
const attempt = (id: string, overrides: Partial<NativeUploadDependencies> = {}) => runQueuedNativeUpload(entryOf(id)!, dependencies(overrides));

beforeAll(async () => {
  service = await startFakeService();
  setApiBaseUrl(service.apiBaseUrl);
});
afterAll(() => service.stop());

beforeEach(() => {
  service.reset();
  const tokens = service.state.issueTokens(STUDENT);
  setTokenSource({ loadTokens: async () => tokens, saveTokens: async () => {}, tokensRemembered: () => false, getAuthGeneration: () => generation, clearStoredSignIn: async () => {} });
  vi.stubGlobal("localStorage", memoryStorage());
  vi.stubGlobal("window", globalThis);
  directory = mkdtempSync(join(tmpdir(), "vt-step-machine-"));
  files = new FakeRecordingFiles(directory);
  const handlers: Partial<Record<HostCommandName, (args: Record<string, unknown> | undefined) => unknown>> = {};
  for (const [cmd, handler] of files.handlers()) {
    handlers[cmd as HostCommandName] = async (args) => {
      try {
        const answer = await handler(args ?? {}, { windowLabel: "main" });
        return answer instanceof Uint8Array ? answer.slice().buffer : answer;
      } catch (error) {
        // The host rejects with its error text.
        throw error instanceof FakeHostError ? error.payload : error;
      }
    };
  }
  host = installStubHost(handlers);
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  useUploadProgressStore.getState().reset();
  generation = 0;
  warnings = [];
  online = true;
});
afterEach(() => {
  host.remove();
  rmSync(directory, { recursive: true, force: true });
});

describe("probing the recording", () => {
  it.each<{ name: string; size: number | null; steps: ProbeStep[]; durationMs: number | null; outcome: string; entryKept: boolean; fileKept: boolean; plan?: Partial<UploadPlan> }>([
    { name: "a settling file waits without counting a failure", size: 2 * MiB, steps: ["settling"], durationMs: 60_000, outcome: "waiting", entryKept: true, fileKept: true, plan: { phase: "waiting", lastErrorKind: "network" } },
    { name: "a file that is gone before any upload is missing", size: null, steps: [], durationMs: 60_000, outcome: "missing", entryKept: false, fileKept: false },
    { name: "900 KB without any duration is discarded as empty", size: 900_000, steps: ["no-duration"], durationMs: null, outcome: "discarded-empty", entryKept: false, fileKept: false },
    { name: "900 KB whose known duration the probe cannot confirm is discarded", size: 900_000, steps: [], durationMs: 5_000, outcome: "discarded-empty", entryKept: false, fileKept: false },
    { name: "2 MB without any duration is kept and marked failed", size: 2 * MiB, steps: ["no-duration"], durationMs: null, outcome: "kept-unreadable", entryKept: true, fileKept: true, plan: { phase: "failed", lastErrorKind: "terminal" } },
  ])("$name", async ({ size, steps, durationMs, outcome, entryKept, fileKept, plan }) => {
    queue("rec-probe", size ?? 10, { durationMs });
    if (size === null) rmSync(join(directory, "rec-probe.mov"));
    files.scriptProbes("rec-probe", steps);
    stageBookmark("rec-probe", 4);
    expect((await attempt("rec-probe")).kind).toBe(outcome);
    expect([Boolean(entryOf("rec-probe")), files.fileIds().includes("rec-probe")]).toEqual([entryKept, fileKept]);
    if (plan) expect(planOf("rec-probe")).toMatchObject(plan);
    expect(planOf("rec-probe")?.consecutiveFailures).toBeUndefined();
    // Only a recording that reached the service keeps its bookmarks for it; a dropped one loses them.
    expect(stagedBookmarkTimestamps("rec-probe")).toEqual(entryKept ? [4_000] : []);
    // Nothing was created on the service.
    expect(requestsTo("POST", /^\/self\/(sessions|uploads)$/)).toEqual([]);
  });
});

/** Sends the whole file but lets its completion answer `status`; answers the plan after it. */
async function storeEveryPartThenRefuseCompletion(id: string, status = 503): Promise<UploadPlan> {
  service.addFault({ method: "POST", pathPattern: "/complete-multipart-upload$", status, times: 1 });
  expect((await attempt(id)).kind).toBe(status >= 500 ? "waiting" : "failed");
  return planOf(id)!;
}

describe("a recording that vanished after its parts were sent", () => {
  it("is done when the service has it, completes it from the stored tags when it has every part, and is missing when the target is gone", async () => {
    // Accepted already: nothing is sent, the bookmarks still go to the upload.
    const size = PART + 1_000;
    queue("rec-a", size);
    const stored = await storeEveryPartThenRefuseCompletion("rec-a");
    const statusOfA = service.state.sessions.flatMap((session) => session.uploads).find((upload) => upload.id === stored.uploadId)!;
    statusOfA.status = "processing";
    stageBookmark("rec-a", 7);
    rmSync(join(directory, "rec-a.mov"));
    expect(await attempt("rec-a")).toEqual({ kind: "uploaded", uploadId: stored.uploadId, sessionId: stored.sessionId });
    expect(bookmarksData(service.state).byUpload.get(stored.uploadId!)?.map((bookmark) => bookmark.timestamp)).toEqual([7_000]);

    // Every tag stored, the target there but incomplete: completed with the stored parts.
    queue("rec-b", size);
    const planB = await storeEveryPartThenRefuseCompletion("rec-b");
    rmSync(join(directory, "rec-b.mov"));
    const putsBefore = service.parts.stats(planB.uploadId!).puts.length;
    expect((await attempt("rec-b")).kind).toBe("uploaded");
    expect(service.parts.stats(planB.uploadId!)).toMatchObject({ completions: 1, sha256: sha256(fixtureBytes(size)) });
    expect(service.parts.stats(planB.uploadId!).puts).toHaveLength(putsBefore);
    expect(entryOf("rec-b")).toBeUndefined();

    // A failing status check is a retry, never a removal.
    queue("rec-c", size);
    const planC = await storeEveryPartThenRefuseCompletion("rec-c");
    rmSync(join(directory, "rec-c.mov"));
    service.addFault({ method: "GET", path: `/self/uploads/${planC.uploadId}`, status: 502, times: 1 });
    expect(await attempt("rec-c")).toEqual({ kind: "waiting", errorKind: "network" });
    expect(planOf("rec-c")).toMatchObject({ phase: "waiting", uploadId: planC.uploadId });
    expect(warnings).toContain("Missing-file completion check failed");

    // The target is gone: missing.
    service.addFault({ method: "GET", path: `/self/uploads/${planC.uploadId}`, status: 404, times: 1 });
    expect(await attempt("rec-c")).toEqual({ kind: "missing" });
    expect(entryOf("rec-c")).toBeUndefined();
  });
});

describe("sending the parts", () => {
  it("resumes with only the missing parts, writes the last part with the completing phase at once, and deletes the unchanged file after the completion", async () => {
    const size = 2 * PART + 5;
    queue("rec-resume", size);
    stageBookmark("rec-resume", 1);
    stageBookmark("rec-resume", 2);
    service.parts.addFault({ partNumber: 3, status: 500, times: FAST_RETRY.attempts });
    expect(await attempt("rec-resume")).toEqual({ kind: "waiting", errorKind: "network" });
    const { uploadId, sessionId } = planOf("rec-resume")!;
    expect(planOf("rec-resume")!.completedParts.map((part) => part.partNumber)).toEqual([1, 2]);

    // The completion is held a moment: by then the plan with every part is in storage already.
    service.addFault({ method: "POST", pathPattern: "/complete-multipart-upload$", delayMs: 400, times: 1 });
    const running = attempt("rec-resume");
    await vi.waitFor(() => expect(storedPlan("rec-resume")).toMatchObject({ phase: "completing", completedParts: [{ partNumber: 1 }, { partNumber: 2 }, { partNumber: 3 }] }), { timeout: 5_000, interval: 20 });
    expect(await running).toEqual({ kind: "uploaded", uploadId, sessionId });

    const stats = service.parts.stats(uploadId!);
    expect(stats.puts.map((put) => [put.partNumber, put.status])).toEqual([
      [1, 200],
      [2, 200],
      [3, 500],
      [3, 500],
      [3, 500],
      [3, 200],
    ]);
    expect([stats.completions, stats.sha256]).toEqual([1, sha256(fixtureBytes(size))]);
    expect(files.fileIds()).toEqual([]);
    expect(entryOf("rec-resume")).toBeUndefined();
    expect(bookmarksData(service.state).byUpload.get(uploadId!)?.map((bookmark) => bookmark.timestamp)).toEqual([1_000, 2_000]);
    expect(requestsTo("POST", /\/bookmarks\/batch$/)).toHaveLength(1);
    expect(stagedBookmarkTimestamps("rec-resume")).toEqual([]);
  });

  it.each([
    { name: "a new part count", grownTo: 2 * PART + 9 },
    { name: "the same part count", grownTo: PART + 2_000 },
  ])("a file whose size changed since its parts were read is uploaded afresh in the same session ($name)", async ({ grownTo }) => {
    queue("rec-grown", PART + 1_000);
    const first = await storeEveryPartThenRefuseCompletion("rec-grown");
    files.resizeFile("rec-grown", grownTo);
    const outcome = await attempt("rec-grown");
    expect(outcome).toMatchObject({ kind: "uploaded", sessionId: first.sessionId });
    const { uploadId } = outcome as { uploadId: string };
    expect(uploadId).not.toBe(first.uploadId);
    expect(uploadsOfSession(first.sessionId!)).toEqual([first.uploadId, uploadId]);
    expect(service.parts.stats(uploadId)).toMatchObject({ completions: 1, sha256: sha256(fixtureBytes(grownTo)) });
    expect(service.parts.stats(first.uploadId!).sha256).toBeNull();
    expect(files.fileIds()).toEqual([]);
  });

  it("keeps a file that changed on disk after its upload completed, and still removes its entry", async () => {
    queue("rec-late", PART + 1_000);
    files.scriptProbes("rec-late", [{ resizeTo: PART + 1_000 }, { resizeTo: PART + 1_500 }]);
    const outcome = await attempt("rec-late");
    expect(outcome.kind).toBe("uploaded");
    expect(service.parts.stats((outcome as { uploadId: string }).uploadId)).toMatchObject({ completions: 1, sha256: sha256(fixtureBytes(PART + 1_000)) });
    expect(files.fileIds()).toEqual(["rec-late"]);
    expect(entryOf("rec-late")).toBeUndefined();
    expect(warnings).toContain("Uploaded recording changed on disk; keeping the file");
    expect(hostCalls("delete_recording_file")).toEqual([]);
  });

  it("refreshes refused part URLs once and resends from part 1; a second refusal re-creates the upload once in the same session, never twice", async () => {
    const size = PART + 1_000;
    const sha = sha256(fixtureBytes(size));

    // Refused once (every retry of part 2): fresh credentials, both parts again.
    queue("rec-403", size);
    service.parts.addFault({ partNumber: 2, status: 403, times: FAST_RETRY.attempts });
    const refreshed = await attempt("rec-403");
    expect(refreshed.kind).toBe("uploaded");
    const once = service.parts.stats((refreshed as { uploadId: string }).uploadId);
    expect(once.puts.map((put) => [put.partNumber, put.status])).toEqual([[1, 200], [2, 403], [2, 403], [2, 403], [1, 200], [2, 200]]);
    expect([once.completions, once.sha256]).toEqual([1, sha]);
    expect(requestsTo("POST", /\/refresh-multipart-credentials$/)).toHaveLength(1);

    // Refused again after the refresh: one new upload in the same session.
    queue("rec-403-twice", size);
    service.parts.addFault({ partNumber: 2, status: 403, times: 2 * FAST_RETRY.attempts });
    const recreated = await attempt("rec-403-twice");
    expect(recreated.kind).toBe("uploaded");
    const { sessionId, uploadId } = recreated as { sessionId: string; uploadId: string };
    const [abandoned, replacement] = uploadsOfSession(sessionId);
    expect(replacement).toBe(uploadId);
    expect(service.parts.stats(abandoned!)).toMatchObject({ completions: 0, sha256: null });
    expect(service.parts.stats(uploadId)).toMatchObject({ completions: 1, sha256: sha });
    expect(warnings).toContain("Stale multipart upload could not be revived; recreating");

    // Refused for good: the replacement is refused as well, and no third upload is made.
    queue("rec-403-always", size);
    service.parts.addFault({ partNumber: 2, status: 403 });
    expect(await attempt("rec-403-always")).toEqual({ kind: "failed", errorKind: "terminal" });
    const plan = planOf("rec-403-always")!;
    expect(uploadsOfSession(plan.sessionId!)).toHaveLength(2);
    expect(plan).toMatchObject({ phase: "failed", lastErrorKind: "terminal" });
    expect(files.fileIds()).toContain("rec-403-always");
  });
});

describe("completing the upload", () => {
  it("takes a lost completion answer from the status check on the next attempt, with no PUT and no second completion", async () => {
    const size = PART + 1_000;
    queue("rec-lost", size);
    // The service completes it but the answer is lost, and so is the status check right after.
    service.addFault({ method: "POST", pathPattern: "/complete-multipart-upload$", commitThenDrop: true, times: 1 });
    service.addFault({ method: "GET", pathPattern: "^/self/uploads/[^/]+$", disconnect: true, times: 1 });
    expect(await attempt("rec-lost")).toEqual({ kind: "waiting", errorKind: "network" });
    const { uploadId } = planOf("rec-lost")!;
    service.state.sessions.flatMap((session) => session.uploads).find((upload) => upload.id === uploadId)!.status = "processing";
    const putsBefore = service.parts.stats(uploadId!).puts.length;

    expect((await attempt("rec-lost")).kind).toBe("uploaded");
    expect(service.parts.stats(uploadId!)).toMatchObject({ completions: 1, sha256: sha256(fixtureBytes(size)) });
    expect(service.parts.stats(uploadId!).puts).toHaveLength(putsBefore);
    expect(warnings).toContain("Completion state reconciled from the server after a lost response");
    expect(files.fileIds()).toEqual([]);
  });

  it("waits when the target answers 404 once and starts over with identical bytes after a second 404", async () => {
    const size = PART + 1_000;
    queue("rec-404", size);
    service.addFault({ method: "POST", pathPattern: "/complete-multipart-upload$", status: 503, times: 2 });
    service.addFault({ method: "GET", pathPattern: "^/self/uploads/[^/]+$", status: 404, times: 2 });
    expect(await attempt("rec-404")).toEqual({ kind: "waiting", errorKind: "network" });
    const first = planOf("rec-404")!;
    expect(first.absenceSeenAt).toEqual(expect.any(Number));
    expect(first.completedParts).toHaveLength(2);

    expect(await attempt("rec-404")).toEqual({ kind: "waiting", errorKind: "network" });
    expect(planOf("rec-404")).toMatchObject({ sessionId: first.sessionId, completedParts: [], consecutiveFailures: 1 });
    expect(planOf("rec-404")).not.toHaveProperty("uploadId");
    expect(planOf("rec-404")).not.toHaveProperty("absenceSeenAt");

    const outcome = await attempt("rec-404");
    expect(outcome).toMatchObject({ kind: "uploaded", sessionId: first.sessionId });
    const { uploadId } = outcome as { uploadId: string };
    expect(uploadId).not.toBe(first.uploadId);
    expect(service.parts.stats(uploadId)).toMatchObject({ completions: 1, sha256: sha256(fixtureBytes(size)) });
    expect(service.parts.stats(first.uploadId!).sha256).toBeNull();
  });

  it("re-mints the upload after five refused completions and parks it as failed after ten", async () => {
    queue("rec-503", 2 * MiB);
    service.addFault({ method: "POST", pathPattern: "/complete-multipart-upload$", status: 503 });
    const seen: { kind: string; completionFailures?: number; parts: number; refreshed: boolean }[] = [];
    for (let round = 1; round <= 10; round += 1) {
      const outcome = await attempt("rec-503");
      const plan = planOf("rec-503")!;
      seen.push({ kind: outcome.kind, completionFailures: plan.completionFailures, parts: plan.completedParts.length, refreshed: plan.completionRefreshedAt !== undefined });
    }
    expect(seen).toEqual([
      ...[1, 2, 3, 4].map((count) => ({ kind: "waiting", completionFailures: count, parts: 1, refreshed: false })),
      { kind: "waiting", completionFailures: 5, parts: 0, refreshed: true },
      ...[6, 7, 8, 9].map((count) => ({ kind: "waiting", completionFailures: count, parts: 1, refreshed: true })),
      { kind: "failed", completionFailures: 10, parts: 1, refreshed: true },
    ]);
    expect(planOf("rec-503")).toMatchObject({ phase: "failed", lastErrorKind: "terminal" });
    expect(requestsTo("POST", /\/refresh-multipart-credentials$/)).toHaveLength(1);
    // One PUT before the re-mint and one after it, each under its own credentials.
    const { uploadId } = planOf("rec-503")!;
    expect(service.parts.stats(uploadId!).puts.map((put) => put.status)).toEqual([200, 200]);
    expect(files.fileIds()).toEqual(["rec-503"]);
  });
});

describe("retryable failures", () => {
  it("count only while online, and the tenth in a row makes the upload failed with network", async () => {
    queue("rec-net", 2 * MiB);
    service.addFault({ method: "POST", path: "/self/sessions", status: 503 });
    const counts: (number | undefined)[] = [];
    const run = async (isOnline: boolean) => {
      online = isOnline;
      const outcome = await attempt("rec-net");
      counts.push(planOf("rec-net")!.consecutiveFailures);
      return outcome;
    };
    for (let round = 0; round < 3; round += 1) await run(true);
    // Went offline during the attempt: not counted either.
    let calls = 0;
    await attempt("rec-net", { isOnline: () => calls++ === 0 });
    counts.push(planOf("rec-net")!.consecutiveFailures);
    for (let round = 0; round < 2; round += 1) await run(false);
    for (let round = 0; round < 6; round += 1) expect((await run(true)).kind).toBe("waiting");
    expect(await run(true)).toEqual({ kind: "failed", errorKind: "network" });
    expect(counts).toEqual([1, 2, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10]);
    expect(planOf("rec-net")).toMatchObject({ phase: "failed", lastErrorKind: "network" });
  });
});

describe("a stale pass", () => {
  it("started after a sign-out calls nothing, removes nothing and reports no progress", async () => {
    queue("rec-stale", PART + 1_000);
    service.clearRequests();
    generation += 1;
    const deps = createNativeUploadDependencies({ signal: new AbortController().signal, generation: generation - 1, currentGeneration: () => generation, logWarning: (message) => warnings.push(message), retry: FAST_RETRY });
    expect(await runQueuedNativeUpload(entryOf("rec-stale")!, deps)).toEqual({ kind: "aborted" });
    expect([host.calls, service.requests()]).toEqual([[], []]);
    expect(entryOf("rec-stale")).toBeDefined();
    expect(useUploadProgressStore.getState().progressByRecoveryId.size).toBe(0);
  });

  it("that goes stale while a part is in flight lets that part finish, then sends and removes nothing more", async () => {
    queue("rec-midway", 2 * PART + 5);
    service.parts.addFault({ partNumber: 2, hold: true, times: 1 });
    const running = attempt("rec-midway");
    await service.parts.arrived(2);
    const progressBefore = useUploadProgressStore.getState().progressByRecoveryId.get("rec-midway");
    const requestsBefore = service.requests().length;
    const hostCallsBefore = host.calls.length;
    generation += 1;
    service.parts.release(2);
    expect(await running).toEqual({ kind: "aborted" });
    const { uploadId } = planOf("rec-midway")!;
    expect(service.parts.stats(uploadId!).puts.map((put) => put.partNumber)).toEqual([1, 2]);
    expect(service.parts.stats(uploadId!).completions).toBe(0);
    expect(service.requests()).toHaveLength(requestsBefore);
    // Part 3 was read ahead while part 2 was sent, before the sign-out; it is never sent.
    expect(hostCalls("read_recording_chunk")).toHaveLength(3);
    expect(host.calls).toHaveLength(hostCallsBefore);
    expect(useUploadProgressStore.getState().progressByRecoveryId.get("rec-midway")).toEqual(progressBefore);
    expect(planOf("rec-midway")).toMatchObject({ phase: "waiting", completedParts: [{ partNumber: 1 }, { partNumber: 2 }] });
    expect(files.fileIds()).toEqual(["rec-midway"]);
  });
});

describe("bookmarks after the upload", () => {
  it("are retried within the attempt before the warning, and posted once", async () => {
    queue("rec-marks", 2 * MiB);
    stageBookmark("rec-marks", 3);
    service.addFault({ method: "POST", pathPattern: "/bookmarks/batch$", status: 503, times: 2 });
    const outcome = await attempt("rec-marks");
    expect(outcome.kind).toBe("uploaded");
    const { uploadId } = outcome as { uploadId: string };
    expect(requestsTo("POST", /\/bookmarks\/batch$/).map((request) => [request.status, request.body])).toEqual([
      [503, { timestamps: [3_000] }],
      [503, { timestamps: [3_000] }],
      [201, { timestamps: [3_000] }],
    ]);
    expect(bookmarksData(service.state).byUpload.get(uploadId)?.map((bookmark) => [bookmark.timestamp, bookmark.color])).toEqual([[3_000, "blue"]]);
    expect(warnings).not.toContain("Recording uploaded but bookmarks could not be persisted");

    queue("rec-marks-lost", 2 * MiB);
    stageBookmark("rec-marks-lost", 5);
    service.addFault({ method: "POST", pathPattern: "/bookmarks/batch$", status: 503 });
    expect((await attempt("rec-marks-lost")).kind).toBe("uploaded");
    expect(requestsTo("POST", /\/bookmarks\/batch$/)).toHaveLength(3 + FAST_RETRY.attempts);
    expect(warnings).toContain("Recording uploaded but bookmarks could not be persisted");
  });
});
