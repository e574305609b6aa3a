import { describe, expect, it } from "vitest";
import { toSessionSummary, type ServerSession } from "./session-summary.ts";

const base: ServerSession = {
  id: "s1",
  title: "Biology",
  createdAt: "2025-01-01T00:00:00Z",
  updatedAt: "2025-01-02T00:00:00Z",
  originalCreatedAt: "2024-12-31T00:00:00Z",
};

describe("toSessionSummary", () => {
  it("fills local and remote fields with the same values", () => {
    expect(toSessionSummary({ ...base, deletedAt: null, archivedAt: "2025-02-01T00:00:00Z", folderId: "f1", isShared: true })).toEqual({
      localId: "s1",
      remoteId: "s1",
      title: "Biology",
      localCreatedAt: "2025-01-01T00:00:00Z",
      remoteCreatedAt: "2025-01-01T00:00:00Z",
      localUpdatedAt: "2025-01-02T00:00:00Z",
      remoteUpdatedAt: "2025-01-02T00:00:00Z",
      localDeletedAt: null,
      remoteDeletedAt: null,
      localArchivedAt: "2025-02-01T00:00:00Z",
      remoteArchivedAt: "2025-02-01T00:00:00Z",
      remoteIsShared: true,
      folderId: "f1",
      uploads: [],
      originalCreatedAt: "2024-12-31T00:00:00Z",
    });
  });

  it("has an empty upload list and remoteIsShared false when the server sends neither", () => {
    const summary = toSessionSummary(base);
    expect(summary.uploads).toEqual([]);
    expect(summary.remoteIsShared).toBe(false);
    expect(summary.folderId).toBeNull();
  });

  it("drops deleted uploads and reduces the others to the SessionUpload fields", () => {
    const upload = {
      id: "u1",
      sessionId: "s1",
      filename: "a.mov",
      mimeType: "video/quicktime",
      sizeBytes: 10,
      status: "upload-complete",
      createdAt: "c",
      updatedAt: "u",
    };
    const summary = toSessionSummary({
      ...base,
      uploads: [{ ...upload, extra: "x", deletedAt: null }, { ...upload, id: "u2", deletedAt: "2025-01-01T00:00:00Z" }],
    });
    expect(summary.uploads).toEqual([{ ...upload, duration: null }]);
  });
});
