import { describe, expect, it } from "vitest";
import { ZodError } from "zod";
import { coerceQuiz, normaliseSessionDetail, parseSessionDetailAnswer, sessionDetailAnswerSchema, type RawSessionDetail } from "./session-detail.ts";

function rawUpload(overrides: Record<string, unknown> = {}) {
  return {
    id: "u1",
    type: "vt-video",
    mimeType: "video/quicktime",
    status: "upload-complete",
    duration: 1200,
    createdAt: "2025-01-01T10:00:00.000Z",
    ...overrides,
  };
}

function rawDetail(overrides: Record<string, unknown> = {}): RawSessionDetail {
  return {
    id: "s1",
    userId: "user-1",
    title: "Lecture 1",
    createdAt: "2025-01-01T09:00:00.000Z",
    updatedAt: "2025-01-02T09:00:00.000Z",
    originalCreatedAt: "2025-01-01T09:00:00.000Z",
    uploads: [rawUpload()],
    orders: [],
    ...overrides,
  } as RawSessionDetail;
}

describe("normaliseSessionDetail", () => {
  it("copies the texts and turns absent ids into null", () => {
    const detail = normaliseSessionDetail(rawDetail());
    expect(detail).toEqual({
      id: "s1",
      userId: "user-1",
      title: "Lecture 1",
      createdAt: "2025-01-01T09:00:00.000Z",
      updatedAt: "2025-01-02T09:00:00.000Z",
      originalCreatedAt: "2025-01-01T09:00:00.000Z",
      folderId: null,
      noteTakerId: null,
      podiumHardwareId: null,
      isShared: false,
      orders: [],
      uploads: [
        {
          id: "u1",
          type: "vt-video",
          mimeType: "video/quicktime",
          status: "upload-complete",
          duration: 1200,
          createdAt: "2025-01-01T10:00:00.000Z",
          ostraneProjectStatus: null,
          abstract: null,
          title: null,
          uploadSource: null,
          keywords: null,
          quiz: null,
          fileSize: null,
        },
      ],
    });
  });

  it("drops uploads with a set deletedAt", () => {
    const detail = normaliseSessionDetail(
      rawDetail({ uploads: [rawUpload({ id: "gone", deletedAt: "2025-01-03T00:00:00Z" }), rawUpload({ id: "kept", deletedAt: null })] }),
    );
    expect(detail.uploads.map((upload) => upload.id)).toEqual(["kept"]);
  });

  it.each([
    [0, null],
    ["", null],
    ["0", 0],
    ["1048576", 1048576],
    [2048, 2048],
  ])("converts fileSize %o to %o", (fileSize, expected) => {
    expect(normaliseSessionDetail(rawDetail({ uploads: [rawUpload({ fileSize })] })).uploads[0]!.fileSize).toBe(expected);
  });

  it("parses keywords and quiz sent as JSON text", () => {
    const [upload] = normaliseSessionDetail(
      rawDetail({
        uploads: [
          rawUpload({
            keywords: '["cells", 7, "mitosis"]',
            quiz: JSON.stringify([{ question: "Q1", answer: "A1", extra: true }, { question: "Q2" }]),
          }),
        ],
      }),
    ).uploads;
    expect(upload!.keywords).toEqual(["cells", "mitosis"]);
    expect(upload!.quiz).toEqual([{ question: "Q1", answer: "A1" }]);
  });

  it("gives null for unreadable keywords and for a quiz without a valid card", () => {
    const [upload] = normaliseSessionDetail(
      rawDetail({ uploads: [rawUpload({ keywords: "not json", quiz: [{ question: "Q" }, { question: "R", answer: 3 }] })] }),
    ).uploads;
    expect(upload!.keywords).toBeNull();
    expect(upload!.quiz).toBeNull();
  });

  it("turns an absent order noteTakerId into null", () => {
    const detail = normaliseSessionDetail(
      rawDetail({ orders: [{ id: "o1", orderType: "pro-notes", orderStatus: "completed", createdAt: "2025-01-01T00:00:00Z" }] }),
    );
    expect(detail.orders).toEqual([{ id: "o1", orderType: "pro-notes", orderStatus: "completed", createdAt: "2025-01-01T00:00:00Z", noteTakerId: null }]);
  });

  it.each([
    [undefined, false],
    [null, false],
    [1, true],
    ["0", false],
    ["true", true],
    [true, true],
  ])("coerces isShared %o to %s", (isShared, expected) => {
    expect(normaliseSessionDetail(rawDetail({ isShared })).isShared).toBe(expected);
  });
});

describe("the session detail answer", () => {
  it("validates the envelope, drops unknown fields and normalises", () => {
    const detail = parseSessionDetailAnswer({
      status: "success",
      data: { ...rawDetail({ isShared: "1", folderId: "f1" }), secret: "dropped", uploads: [rawUpload({ fileSize: "10", other: 1 })] },
    });
    expect(detail.isShared).toBe(true);
    expect(detail.folderId).toBe("f1");
    expect(detail).not.toHaveProperty("secret");
    expect(detail.uploads[0]).not.toHaveProperty("other");
    expect(detail.uploads[0]!.fileSize).toBe(10);
  });

  it("fails on a status other than success, a missing text or an isShared of yes", () => {
    expect(() => parseSessionDetailAnswer({ status: "error", data: rawDetail() })).toThrow(ZodError);
    const { title: _title, ...withoutTitle } = rawDetail();
    expect(sessionDetailAnswerSchema.safeParse({ status: "success", data: withoutTitle }).success).toBe(false);
    expect(sessionDetailAnswerSchema.safeParse({ status: "success", data: rawDetail({ isShared: "yes" }) }).success).toBe(false);
    expect(sessionDetailAnswerSchema.safeParse({ status: "success", data: rawDetail({ uploads: [rawUpload({ duration: "1" })] }) }).success).toBe(false);
  });

  it("never fails on keywords, quiz or fileSize", () => {
    const answer = { status: "success", data: rawDetail({ uploads: [rawUpload({ keywords: 5, quiz: "{", fileSize: {} })] }) };
    const [upload] = parseSessionDetailAnswer(answer).uploads;
    expect(upload).toMatchObject({ keywords: null, quiz: null, fileSize: null });
  });
});

describe("coerceQuiz", () => {
  it("keeps valid cards of a list", () => {
    expect(coerceQuiz([{ question: "a", answer: "b" }, 3, null])).toEqual([{ question: "a", answer: "b" }]);
    expect(coerceQuiz([])).toBeNull();
    expect(coerceQuiz('{"question":"a","answer":"b"}')).toBeNull();
  });
});
