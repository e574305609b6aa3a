import { describe, expect, it, vi } from "vitest";
import type { PendingSession } from "../../app/services/recovery-index.ts";
import type { CalendarTask } from "../../app/records/note-taker.ts";
import { filterAssigned, liveSessionRows, liveSessionTarget, liveStatusKey, orderStatusKey, toAssignedSession, turnaroundKey } from "./note-taker-rows.ts";
import { retryLiveUpload, type RetryDependencies } from "./retry-live-upload.ts";

const task = (id: string, fields: Partial<CalendarTask> = {}): CalendarTask => ({ id, name: `Task ${id}`, status: null, start_time: null, end_time: null, service_type: null, updated_at: "2026-01-01T00:00:00Z", ...fields });

describe("note-taker rows", () => {
  it.each([
    [24, "noteTaker.turnaround24"],
    [12, "noteTaker.turnaround24"],
    [36, "noteTaker.turnaround48"],
    [null, null],
  ])("turnaround %s reads %s", (hours, expected) => expect(turnaroundKey(hours)).toBe(expected));

  it("reads an order's turnaround and labels its status", () => {
    const session = toAssignedSession({ id: "a", title: "T", createdAt: "", updatedAt: "", originalCreatedAt: "", orderId: "ORD-778812", orderStatus: "in-review", orderOptions: { turnaroundTime: 36 } });
    expect(session).toMatchObject({ orderId: "ORD-778812", turnaroundTime: 36 });
    expect(toAssignedSession({ id: "b", title: "T", createdAt: "", updatedAt: "", originalCreatedAt: "" }).turnaroundTime).toBeNull();
    expect(["pending-completion", "in-review", "order-cancelled", "odd"].map(orderStatusKey)).toEqual(["noteStatus.pending", "noteStatus.inReview", "noteStatus.error", null]);
  });

  it("finds a session by part of its order id or title, in any case", () => {
    const sessions = [toAssignedSession({ id: "a", title: "Physics", createdAt: "", updatedAt: "", originalCreatedAt: "", orderId: "ORD-778812" }), toAssignedSession({ id: "b", title: "Biology", createdAt: "", updatedAt: "", originalCreatedAt: "" })];
    expect(filterAssigned(sessions, "7788").map((s) => s.id)).toEqual(["a"]);
    expect(filterAssigned(sessions, "BIO").map((s) => s.id)).toEqual(["b"]);
    expect(filterAssigned(sessions, "   ").length).toBe(2);
  });

  it("lists tasks newest first by start, else update time, with a fallback title", () => {
    const rows = liveSessionRows(
      [task("old", { start_time: "2026-01-02T10:00:00Z" }), task("nostart", { name: null, updated_at: "2026-01-05T00:00:00Z" }), task("new", { start_time: "2026-01-04T10:00:00Z" })],
      new Set(["new"]),
      "Live Caption Session",
    );
    expect(rows.map((row) => [row.id, row.title, row.vtSubmitted])).toEqual([
      ["nostart", "Live Caption Session", false],
      ["new", "Task new", true],
      ["old", "Task old", false],
    ]);
  });

  it.each([
    [{ status: "completed", vtSubmitted: true }, "noteTaker.statusConfirmed", "/captioner/$sessionId/review"],
    [{ status: "task-in-progress", vtSubmitted: true }, "noteTaker.statusSubmitted", "/captioner/$sessionId/review"],
    [{ status: "in-progress", vtSubmitted: false }, "noteTaker.statusInProgress", "/captioner/$sessionId"],
    [{ status: "cancelled", vtSubmitted: false }, "noteTaker.statusCancelled", "/captioner/$sessionId"],
    [{ status: null, vtSubmitted: false }, "noteTaker.statusScheduled", "/captioner/$sessionId"],
    [{ status: "assigned", vtSubmitted: false }, null, "/captioner/$sessionId"],
  ])("a live session %j shows %s and opens %s", (row, key, target) => {
    expect(liveStatusKey(row)).toBe(key);
    expect(liveSessionTarget(row)).toBe(target);
  });
});

describe("retrying a waiting live-caption recording", () => {
  const entry: PendingSession = { recoveryId: "captioner-s1", type: "captioner-session", title: "Chem", filename: "captioner-session.webm", mimeType: "audio/webm", durationMs: 5_000, blobSizeBytes: 3, createdAt: 1, localSessionId: "s1" };
  function deps(blob: Blob | null, upload: RetryDependencies["upload"] = vi.fn(async () => "id")) {
    const entries = new Map([[entry.recoveryId, entry]]);
    const deleted: string[] = [];
    const d: RetryDependencies = {
      findEntry: (id) => entries.get(id),
      getBlob: async () => blob,
      deleteBlob: async (id) => void deleted.push(id),
      removeEntry: (id) => void entries.delete(id),
      upload,
    };
    return { d, entries, deleted };
  }

  it("uploads the cached audio as the session's recording and clears it", async () => {
    const blob = new Blob(["abc"]);
    const { d, entries, deleted } = deps(blob);
    await expect(retryLiveUpload(d, "s1")).resolves.toBe("uploaded");
    expect(d.upload).toHaveBeenCalledWith({ localSessionId: "s1", title: "Chem", audioBlob: blob, durationMs: 5_000 });
    expect([entries.size, deleted]).toEqual([0, ["captioner-s1"]]);
  });

  it("drops an entry whose audio is gone, does nothing without one, and keeps both on a failure", async () => {
    const gone = deps(null);
    await expect(retryLiveUpload(gone.d, "s1")).resolves.toBe("missing");
    expect(gone.entries.size).toBe(0);
    await expect(retryLiveUpload(gone.d, "s1")).resolves.toBe("none");
    const failing = deps(new Blob(["abc"]), async () => {
      throw new Error("offline");
    });
    await expect(retryLiveUpload(failing.d, "s1")).rejects.toThrow("offline");
    expect([failing.entries.size, failing.deleted]).toEqual([1, []]);
  });
});
