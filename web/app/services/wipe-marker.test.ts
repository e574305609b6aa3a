import { beforeEach, describe, expect, it, vi } from "vitest";
import { countWipeAttempt, isCoveredByWipe, mergeWipeMarker, readWipeMarker, requestRecordingsWipe, settleWipeMarker, WIPE_MARKER_KEY } from "./wipe-marker.ts";

const NOW = 5_000;
const stored = () => JSON.parse(localStorage.getItem(WIPE_MARKER_KEY) ?? "null");

describe("the wipe marker", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["nothing stored, empty request", null, {}, { requestedAt: NOW, attempts: 0, recordingIds: [] }],
    ["keeps the earlier time and joins ids without repeats", { requestedAt: 100, attempts: 2, recordingIds: ["a", "b"] }, { requestedAt: 900, recordingIds: ["b", "c"] }, { requestedAt: 100, attempts: 2, recordingIds: ["a", "b", "c"] }],
    ["a given attempts count wins", { requestedAt: 100, attempts: 2, recordingIds: [] }, { attempts: 0 }, { requestedAt: 100, attempts: 0, recordingIds: [] }],
    ["a broken marker starts again from now", "not json", { recordingIds: ["x"] }, { requestedAt: NOW, attempts: 0, recordingIds: ["x"] }],
  ])("%s", (_name, before, request, expected) => {
    if (before !== null) localStorage.setItem(WIPE_MARKER_KEY, typeof before === "string" ? before : JSON.stringify(before));
    expect(mergeWipeMarker(request, NOW)).toEqual(expected);
    expect(stored()).toEqual(expected);
  });

  it("counts a broken marker that cannot be replaced as given up", () => {
    localStorage.setItem(WIPE_MARKER_KEY, '{"requestedAt":-1}');
    const refused = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(readWipeMarker(NOW)).toEqual({ requestedAt: NOW, attempts: 5, recordingIds: [] });
    expect(() => mergeWipeMarker({}, NOW)).not.toThrow();
    refused.mockRestore();
  });

  it("settles only the marker it was given: a newer request or added ids keep it", () => {
    const first = requestRecordingsWipe({ requestedAt: 100, recordingIds: ["a"] }, NOW);
    expect(countWipeAttempt(NOW)).toEqual({ requestedAt: 100, attempts: 1, recordingIds: ["a"] });
    requestRecordingsWipe({ requestedAt: 200, recordingIds: ["b"] }, NOW);
    expect(settleWipeMarker(first, NOW)).toBe(false);
    expect(stored()).toEqual({ requestedAt: 100, attempts: 1, recordingIds: ["a", "b"] });
    expect(settleWipeMarker({ requestedAt: 100, attempts: 0, recordingIds: ["a", "b"] }, NOW)).toBe(true);
    expect(stored()).toBeNull();
    expect([settleWipeMarker(first, NOW), countWipeAttempt(NOW)]).toEqual([true, null]);
  });

  it.each([
    ["a listed id", { recordingId: "a", modifiedMs: 5_000 }, true],
    ["an unknown time", { recordingId: "x", modifiedMs: 0 }, true],
    ["a file older than the request", { recordingId: "x", modifiedMs: 999 }, true],
    ["a file made at the request", { recordingId: "x", modifiedMs: 1_000 }, false],
    ["a newer file", { recordingId: "x", modifiedMs: 1_001 }, false],
  ])("isCoveredByWipe: %s is %s", (_name, file, covered) => {
    expect(isCoveredByWipe(file, { requestedAt: 1_000, attempts: 0, recordingIds: ["a"] })).toBe(covered);
  });
});
