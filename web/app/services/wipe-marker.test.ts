import { beforeEach, describe, expect, it, vi } from "vitest";
import { mergeWipeMarker, readWipeMarker, WIPE_MARKER_KEY } from "./wipe-marker.ts";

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
    vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(readWipeMarker(NOW)).toEqual({ requestedAt: NOW, attempts: 5, recordingIds: [] });
    expect(() => mergeWipeMarker({}, NOW)).not.toThrow();
  });
});
