import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PodiumRecord } from "../../app/records/podium.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { GRACE_POLLS, RecordingWatchdog, WATCHDOG_POLL_MS, type WatchdogAlert } from "./recording-watchdog.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));

const podium = (fields: Partial<PodiumRecord> = {}): PodiumRecord => ({
  id: "p1",
  orgId: null,
  hardwareId: null,
  needsRotating: false,
  name: "Hall",
  description: null,
  localStreamId: "",
  status: "recording",
  isOnline: true,
  recordingStartedAt: null,
  activeSession: { sessionId: "r1", title: null, isMine: true, startedAt: null },
  cameraPermission: null,
  microphonePermission: null,
  deviceError: null,
  ...fields,
});
const offline = () => podium({ isOnline: false });
const ended = () => podium({ status: "standby", activeSession: null });
const error = (at: string, sessionId = "r1") => ({ sessionId, stage: "upload", message: "disk full", at });

let answers: (PodiumRecord | Error)[];
let alerts: WatchdogAlert[];
let offlineShown: boolean;
let watchdog: RecordingWatchdog;
const fetchPodium = vi.fn(async () => {
  const next = answers.length > 1 ? answers.shift()! : answers[0]!;
  if (next instanceof Error) throw next;
  return next;
});

async function polls(count: number) {
  for (let i = 0; i < count; i += 1) await vi.advanceTimersByTimeAsync(WATCHDOG_POLL_MS);
}

beforeEach(() => {
  vi.useFakeTimers();
  capturedLogs.length = 0;
  fetchPodium.mockClear();
  alerts = [];
  offlineShown = false;
  watchdog = new RecordingWatchdog({ fetchPodium, onAlert: (alert) => alerts.push(alert), onOffline: (value) => (offlineShown = value) });
});
afterEach(() => {
  watchdog.dispose();
  vi.useRealTimers();
});

describe("while recording", () => {
  it("polls first after 10 s; one offline poll raises nothing, two in a row do, and an online poll clears it", async () => {
    answers = [offline(), podium(), offline(), offline(), podium()];
    watchdog.setWatch("p1", "r1");
    await vi.advanceTimersByTimeAsync(WATCHDOG_POLL_MS - 1);
    expect(fetchPodium).not.toHaveBeenCalled();
    const seen: boolean[] = [];
    for (let i = 0; i < 5; i += 1) {
      await polls(1);
      seen.push(offlineShown);
    }
    expect(seen).toEqual([false, false, false, true, false]);
    expect(alerts).toEqual([]);
  });

  it("'ended' needs two polls, and only after the recording was seen live", async () => {
    answers = [ended(), ended(), ended()];
    watchdog.setWatch("p1", "r1");
    await polls(3);
    expect(alerts).toEqual([]);

    watchdog.setWatch("p1", null);
    watchdog.markSeenLive();
    watchdog.setWatch("p1", "r2");
    answers = [ended(), ended(), ended()];
    await polls(1);
    expect(alerts).toEqual([]);
    await polls(2);
    expect(alerts).toEqual([{ kind: "endedExternally", deviceError: null }]);
  });

  it("an offline poll between two 'ended' polls starts the count again", async () => {
    answers = [podium(), ended(), offline(), ended(), ended()];
    watchdog.setWatch("p1", "r1");
    await polls(4);
    expect(alerts).toEqual([]);
    await polls(1);
    expect(alerts.map((alert) => alert.kind)).toEqual(["endedExternally"]);
  });

  it("reports a takeover once, and failed polls go on", async () => {
    answers = [new Error("network"), podium({ activeSession: { sessionId: "other", title: null, isMine: false, startedAt: null } })];
    watchdog.setWatch("p1", "r1");
    await polls(3);
    expect(alerts).toEqual([{ kind: "preempted" }]);
    expect(messagesAt("warn")).toEqual(["Watchdog poll failed"]);
  });
});

describe("device errors", () => {
  it("one error is reported once, across the grace polls too; another recording's error never", async () => {
    answers = [podium({ deviceError: error("t1") }), podium({ deviceError: error("t1") })];
    watchdog.setWatch("p1", "r1");
    await polls(2);
    expect(alerts).toEqual([{ kind: "deviceError", deviceError: error("t1") }]);

    watchdog.setWatch("p1", null);
    fetchPodium.mockClear();
    answers = [podium({ status: "standby", activeSession: null, deviceError: error("t1") })];
    await polls(5);
    expect(alerts).toHaveLength(1);
    answers = [podium({ status: "standby", activeSession: null, deviceError: error("t2") })];
    await polls(5);
    answers = [podium({ status: "standby", activeSession: null, deviceError: error("t3", "someone-else") })];
    await polls(GRACE_POLLS + 5);
    expect(fetchPodium).toHaveBeenCalledTimes(GRACE_POLLS);
    expect(alerts.map((alert) => (alert.kind === "deviceError" ? alert.deviceError.at : alert.kind))).toEqual(["t1", "t2"]);
  });

  it("the grace polls stop when a new recording is watched, which may report the same `at` again", async () => {
    answers = [podium({ deviceError: error("t1") })];
    watchdog.setWatch("p1", "r1");
    await polls(1);
    watchdog.setWatch("p1", null);
    await polls(1);
    answers = [podium({ activeSession: { sessionId: "r2", title: null, isMine: true, startedAt: null }, deviceError: error("t1", "r2") })];
    watchdog.setWatch("p1", "r2");
    await polls(1);
    expect(alerts.map((alert) => alert.kind === "deviceError" && alert.deviceError.sessionId)).toEqual(["r1", "r2"]);
  });
});
