import { describe, expect, it } from "vitest";
import type { PendingSession, UploadPlan } from "../app/services/recovery-index.ts";
import type { UploadProgress } from "../app/services/upload-progress.ts";
import { uploadPanelRows } from "./upload-panel-rows.ts";

const NOW = 1_800_000_000_000;
const ME = "user-me";
const parts = (count: number) => Array.from({ length: count }, (_, index) => ({ partNumber: index + 1, eTag: `e${index + 1}` }));
const entry = (recoveryId: string, fields: Partial<UploadPlan> | null = {}): PendingSession => ({
  recoveryId,
  type: "recording",
  title: `Lecture ${recoveryId}`,
  filename: `${recoveryId}.mov`,
  mimeType: "video/quicktime",
  durationMs: 1_000,
  blobSizeBytes: 0,
  createdAt: NOW,
  nativeRecordingId: recoveryId,
  ...(fields === null
    ? {}
    : { upload: { phase: "pending-create", ownerUserId: ME, partSize: 5_242_880, totalParts: 4, completedParts: [], updatedAt: NOW - 60_000, ...fields } as UploadPlan }),
});
const uploading = { phase: "transferring", sessionId: "s", uploadId: "u" } as const;

describe("uploadPanelRows", () => {
  it.each<[string, PendingSession, UploadProgress | undefined, boolean, Partial<ReturnType<typeof uploadPanelRows>[number]>]>([
    ["the next entry to start", entry("a"), undefined, true, { status: "starting", percent: null }],
    ["a transfer from the plan", entry("a", { ...uploading, completedParts: parts(1) }), undefined, true, { status: "uploading", currentPart: 1, totalParts: 4, percent: 25 }],
    ["a transfer ahead of its plan", entry("a", { ...uploading, completedParts: parts(1) }), { currentPart: 3, totalParts: 4 }, true, { status: "uploading", currentPart: 3, percent: 75 }],
    ["a plan ahead of stale progress", entry("a", { ...uploading, completedParts: parts(2) }), { currentPart: 1, totalParts: 4 }, true, { currentPart: 2, percent: 50 }],
    ["the live part count over the plan's", entry("a", { ...uploading }), { currentPart: 1, totalParts: 3 }, true, { totalParts: 3, percent: 33 }],
    ["a wait online", entry("a", { phase: "waiting", lastErrorKind: "network", updatedAt: NOW }), undefined, true, { status: "waiting" }],
    ["a wait offline", entry("a", { phase: "waiting", lastErrorKind: "network", updatedAt: NOW }), undefined, false, { status: "waiting-offline" }],
    ["the completion", entry("a", { ...uploading, phase: "completing", completedParts: parts(3) }), undefined, true, { status: "finalising", percent: 100 }],
    ["a failure", entry("a", { phase: "failed", lastErrorKind: "terminal" }), undefined, true, { status: "failed", percent: 0 }],
  ])("%s", (_case, item, progress, isOnline, expected) => {
    const rows = uploadPanelRows([item], new Map(progress ? [["a", progress]] : []), ME, { isOnline, now: NOW });
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ recoveryId: "a", title: "Lecture a", ...expected });
  });

  it("lists only the user's planned entries, in order, and queues those behind the next", () => {
    const entries = [entry("x", null), entry("b"), entry("other", { ownerUserId: "user-other" }), entry("c"), entry("d", { phase: "failed", lastErrorKind: "network" })];
    const rows = uploadPanelRows(entries, new Map(), ME, { isOnline: true, now: NOW });
    expect(rows.map((row) => [row.recoveryId, row.status])).toEqual([
      ["b", "starting"],
      ["c", "queued"],
      ["d", "failed"],
    ]);
    expect(uploadPanelRows(entries, new Map(), null, { isOnline: true, now: NOW })).toEqual([]);
  });
});
