// The queue's choice of entry, its one-running-one-waiting rule, its outcome messages, its
// reconnect revival and its stop on a change of user, over the real recovery index and auth
// store; each attempt is a scripted stand-in for the step machine.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { useAuthStore } from "../app/auth/auth-store.ts";
import { installStubHost } from "../app/desktop/testing/stub-host.ts";
import { useSessionStore } from "../app/sessions/session-store.ts";
import { announce as announceMock } from "../app/feedback/index.ts";
import type { UserRecord } from "../app/records/user.ts";
import { useUploadRecoveryStore, type PendingSession, type UploadPlan } from "../app/services/recovery-index.ts";
import { pauseUploadQueue, resumeUploadQueue } from "../app/services/upload-queue-control.ts";
import { selectNextUpload, startUploadQueue, uploadQueueBusy, whileSoleRunner, type UploadAttempt } from "./upload-queue.ts";
import type { UploadOutcome } from "./upload-step-machine.ts";

vi.mock("../app/feedback/index.ts", async (original) => ({ ...(await original<typeof import("../app/feedback/index.ts")>()), announce: vi.fn() }));

const NOW = 1_800_000_000_000;
const ALICE = "user-alice";

const plan = (fields: Partial<UploadPlan> = {}): UploadPlan => ({
  phase: "pending-create",
  ownerUserId: ALICE,
  partSize: 5_242_880,
  totalParts: 2,
  completedParts: [],
  updatedAt: NOW - 3_600_000,
  ...fields,
});
const entry = (recoveryId: string, upload?: Partial<UploadPlan> | null): PendingSession => ({
  recoveryId,
  type: "recording",
  title: `Lecture ${recoveryId}`,
  filename: `${recoveryId}.mov`,
  mimeType: "video/quicktime",
  durationMs: 60_000,
  blobSizeBytes: 0,
  createdAt: NOW - 3_600_000,
  nativeRecordingId: recoveryId,
  ...(upload === null ? {} : { upload: plan(upload) }),
});

const signIn = (id: string) => useAuthStore.setState({ user: { id, email: `${id}@example.test`, name: id } as unknown as UserRecord, isAuthenticated: true });
const recovery = () => useUploadRecoveryStore.getState();
const settle = async () => {
  for (let round = 0; round < 20 && uploadQueueBusy(); round += 1) await new Promise((resolve) => setTimeout(resolve, 0));
  await new Promise((resolve) => setTimeout(resolve, 0));
};

let stop: (() => void) | null = null;
let refresh: ReturnType<typeof vi.spyOn>;
const start = (attempt: UploadAttempt) => {
  stop = startUploadQueue({ attempt, now: () => NOW });
};

beforeEach(() => {
  localStorage.clear();
  useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() });
  signIn(ALICE);
  vi.mocked(announceMock).mockClear();
  refresh = vi.spyOn(useSessionStore.getState(), "refresh").mockResolvedValue();
});
afterEach(async () => {
  stop?.();
  stop = null;
  await settle();
  resumeUploadQueue();
});

describe("selectNextUpload", () => {
  it.each([
    ["the first planned entry in list order", [entry("a"), entry("b")], "a"],
    ["past entries without a plan", [entry("a", null), entry("b")], "b"],
    ["past another user's entry", [entry("a", { ownerUserId: "user-bob" }), entry("b")], "b"],
    ["past a failed entry", [entry("a", { phase: "failed", lastErrorKind: "network" }), entry("b")], "b"],
    ["past a failure's wait 29,999 ms old", [entry("a", { phase: "waiting", lastErrorKind: "network", updatedAt: NOW - 29_999 }), entry("b")], "b"],
    ["a failure's wait 30,000 ms old", [entry("a", { phase: "waiting", lastErrorKind: "network", updatedAt: NOW - 30_000 }), entry("b")], "a"],
    ["a wait stamped in the future (a clock change)", [entry("a", { phase: "waiting", lastErrorKind: "auth", updatedAt: NOW + 5 })], "a"],
    ["a wait without a failure at once", [entry("a", { phase: "waiting", updatedAt: NOW })], "a"],
    ["nothing when all rest or failed", [entry("a", { phase: "failed", lastErrorKind: "terminal" }), entry("b", { phase: "waiting", lastErrorKind: "network", updatedAt: NOW })], null],
  ])("takes %s", (_case, entries, expected) => {
    expect(selectNextUpload(entries, { ownerUserId: ALICE, now: NOW })?.recoveryId ?? null).toBe(expected);
  });
});

describe("passes", () => {
  it.each([1, 5])("%i trigger(s) during a pass run exactly one more pass", async (triggers) => {
    recovery().addPendingSession(entry("a"));
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const attempt = vi.fn<UploadAttempt>(async () => {
      if (attempt.mock.calls.length === 1) await held;
      return { kind: "aborted" };
    });
    start(attempt);
    expect(attempt).toHaveBeenCalledTimes(1);
    for (let index = 0; index < triggers; index += 1) window.dispatchEvent(new Event("focus"));
    release();
    await settle();
    expect(attempt).toHaveBeenCalledTimes(2);
  });

  it("pausing aborts the running pass and starts none until resumed", async () => {
    recovery().addPendingSession(entry("a"));
    const signals: AbortSignal[] = [];
    const attempt = vi.fn<UploadAttempt>(async (_entry, deps) => {
      signals.push(deps.signal);
      await new Promise((resolve) => setTimeout(resolve, 5));
      return { kind: "aborted" };
    });
    start(attempt);
    pauseUploadQueue();
    expect(signals[0]!.aborted).toBe(true);
    window.dispatchEvent(new Event("focus"));
    await settle();
    expect(attempt).toHaveBeenCalledTimes(1);
    resumeUploadQueue();
    await settle();
    expect(attempt).toHaveBeenCalledTimes(2);
  });

  it("a change of user aborts the pass, and the other user's entries are never taken", async () => {
    recovery().addPendingSession(entry("a"));
    recovery().addPendingSession(entry("b", { ownerUserId: "user-bob" }));
    const taken: string[] = [];
    const attempt = vi.fn<UploadAttempt>(async (item, deps) => {
      taken.push(item.recoveryId);
      if (item.recoveryId === "a") {
        signIn("user-carol");
        await Promise.resolve();
        expect(deps.signal.aborted).toBe(true);
      }
      return { kind: "aborted" };
    });
    start(attempt);
    await settle();
    expect(taken).toEqual(["a"]);
  });
});

describe("outcome messages", () => {
  const outcomes: Array<[string, UploadOutcome, "success" | "error" | "announce" | "none", string | null]> = [
    ["uploaded", { kind: "uploaded", uploadId: "u1", sessionId: "s1" }, "success", "Recording saved successfully"],
    ["discarded-empty", { kind: "discarded-empty" }, "error", "Nothing was captured. The recording ended before any frames arrived, so there is nothing to save."],
    ["missing", { kind: "missing" }, "error", "Cached data not found - it may have been cleared by the browser."],
    ["kept-unreadable", { kind: "kept-unreadable" }, "error", 'Failed to upload "Lecture a". Please try again.'],
    ["failed", { kind: "failed", errorKind: "terminal" }, "error", 'The upload of "Lecture a" failed.'],
    ["waiting", { kind: "waiting", errorKind: "network" }, "announce", 'The upload of "Lecture a" is waiting to retry.'],
    ["skipped", { kind: "skipped" }, "none", null],
  ];
  it.each(outcomes)("%s", async (_kind, outcome, channel, text) => {
    const success = vi.spyOn(toast, "success");
    const error = vi.spyOn(toast, "error");
    const announce = vi.mocked(announceMock);
    recovery().addPendingSession(entry("a"));
    start(async () => {
      if (outcome.kind === "failed") recovery().setUploadState("a", plan({ phase: "failed", lastErrorKind: "terminal" }));
      if (outcome.kind === "waiting") recovery().setUploadState("a", plan({ phase: "waiting", lastErrorKind: "network", updatedAt: NOW }));
      if (outcome.kind === "skipped") recovery().setUploadState("a", plan({ ownerUserId: "user-nobody" }));
      if (outcome.kind === "uploaded" || outcome.kind === "missing" || outcome.kind === "discarded-empty") recovery().removePendingSession("a");
      if (outcome.kind === "kept-unreadable") recovery().setUploadState("a", plan({ phase: "failed", lastErrorKind: "terminal" }));
      return outcome;
    });
    await settle();
    const shown = { success: success.mock.calls.map((call) => call[0]), error: error.mock.calls.map((call) => call[0]), announce: announce.mock.calls.map((call) => call[0]) };
    for (const other of ["success", "error", "announce"] as const) expect(shown[other]).toEqual(other === channel ? [text] : []);
    if (outcome.kind === "uploaded") {
      const action = success.mock.calls[0]![1]!.action as { label: string };
      expect(action.label).toBe("View");
      expect(refresh).toHaveBeenCalledTimes(1);
    }
    if (outcome.kind === "skipped") expect(recovery().pendingSessions[0]!.upload).toBeUndefined();
  });

  it("one failure kind is toasted once however many passes fail with it", async () => {
    const error = vi.spyOn(toast, "error");
    recovery().addPendingSession(entry("a"));
    start(async () => {
      recovery().setUploadState("a", { ...recovery().pendingSessions[0]!.upload!, phase: "failed", lastErrorKind: "terminal" });
      return { kind: "failed", errorKind: "terminal" };
    });
    await settle();
    for (let pass = 0; pass < 3; pass += 1) {
      recovery().setUploadState("a", { ...recovery().pendingSessions[0]!.upload!, phase: "waiting" });
      await settle();
    }
    expect(error.mock.calls.map((call) => call[0])).toEqual(['The upload of "Lecture a" failed.']);
    expect(recovery().pendingSessions[0]!.upload!.notifiedErrorKind).toBe("terminal");
  });

  it("a wait already announced is not announced again", async () => {
    const announce = vi.mocked(announceMock);
    recovery().addPendingSession(entry("a", { phase: "waiting", lastErrorKind: "network", updatedAt: NOW - 60_000 }));
    start(async () => {
      recovery().setUploadState("a", plan({ phase: "waiting", lastErrorKind: "network", updatedAt: NOW }));
      return { kind: "waiting", errorKind: "network" };
    });
    await settle();
    expect(announce).not.toHaveBeenCalled();
  });
});

describe("reconnecting", () => {
  const revivable = (id: string) => entry(id, { phase: "failed", lastErrorKind: "network", updatedAt: NOW - 600_000 });

  it.each([
    [1, "Back online. Retrying 1 upload."],
    [2, "Back online. Retrying 2 uploads."],
  ])("after being offline, %i revived upload(s) are toasted and retried", async (count, text) => {
    const success = vi.spyOn(toast, "success");
    const attempt = vi.fn<UploadAttempt>(async () => ({ kind: "aborted" }));
    start(attempt);
    for (let index = 0; index < count; index += 1) recovery().addPendingSession(revivable(`r${index}`));
    window.dispatchEvent(new Event("offline"));
    window.dispatchEvent(new Event("online"));
    await settle();
    expect(success.mock.calls.map((call) => call[0])).toEqual([text]);
    expect(attempt).toHaveBeenCalled();
  });

  it("coming online without having been offline says nothing", async () => {
    const success = vi.spyOn(toast, "success");
    start(async () => ({ kind: "aborted" }));
    recovery().addPendingSession(revivable("r"));
    window.dispatchEvent(new Event("online"));
    await settle();
    expect(success).not.toHaveBeenCalled();
  });

  it("a terminal failure is never revived", async () => {
    const attempt = vi.fn<UploadAttempt>(async () => ({ kind: "aborted" }));
    recovery().addPendingSession(entry("t", { phase: "failed", lastErrorKind: "terminal", updatedAt: NOW - 600_000 }));
    start(attempt);
    window.dispatchEvent(new Event("offline"));
    window.dispatchEvent(new Event("online"));
    await settle();
    expect(attempt).not.toHaveBeenCalled();
    expect(recovery().pendingSessions[0]!.upload!.phase).toBe("failed");
  });
});

describe("one runner per profile", () => {
  it.each([
    ["main", true],
    ["panel-recording", false],
  ])('inside the desktop host, the window "%s" runs the queue: %s', (label, runs) => {
    const host = installStubHost({}, label);
    const work = vi.fn(() => () => {});
    whileSoleRunner(work)();
    host.remove();
    expect(work).toHaveBeenCalledTimes(runs ? 1 : 0);
  });

  it("in a browser only the lock's holder runs, and the next tab takes over at its release", async () => {
    // The lock manager of one profile, as the browser grants it: one holder, the rest in line.
    const line: Array<() => void> = [];
    let held = false;
    const locks = {
      request: (_name: string, callback: () => Promise<void> | undefined) =>
        new Promise<void>((resolve) => {
          const grant = () => {
            held = true;
            void Promise.resolve(callback()).finally(() => {
              held = false;
              line.shift()?.();
              resolve();
            });
          };
          if (held) line.push(grant);
          else grant();
        }),
    };
    vi.stubGlobal("navigator", { ...navigator, locks, onLine: true });
    const first = vi.fn(() => () => {});
    const second = vi.fn(() => () => {});
    const releaseFirst = whileSoleRunner(first);
    const releaseSecond = whileSoleRunner(second);
    await Promise.resolve();
    expect([first.mock.calls.length, second.mock.calls.length]).toEqual([1, 0]);
    releaseFirst();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(second).toHaveBeenCalledTimes(1);
    releaseSecond();
  });
});
