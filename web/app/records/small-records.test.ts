import { describe, expect, it } from "vitest";
import { z } from "zod";
import { aiTextAnswerSchema, readAloudMaxCharacters, rewriteToneSchema } from "./ai-text.ts";
import { calendarTaskSchema, noteTakerInfoSchema } from "./note-taker.ts";
import { aiNotesDocumentName, COUNTRIES, NOTE_STATUS_BADGES, PASSWORD_RULES } from "./reference-tables.ts";
import { formatSchemaIssues } from "./schema-issues.ts";
import { isSessionNotFoundAnswer, SessionNotFoundError } from "./session-not-found.ts";
import { isConvertibleSlide, isPdfSlide, isSupportedSlide, SLIDE_ACCEPT, SLIDE_SIZE_LIMIT_BYTES } from "./slides.ts";
import { refreshAnswerSchema } from "./tokens.ts";
import { findMediaUpload, isInstantSession, isMediaUpload, isUploadReceived, uploadStatusAnswerSchema } from "./uploads.ts";
import { isInstructor, isOrganisationUser, type UserRecord } from "./user.ts";

const tokens = { accessToken: "a", accessTokenExpiresAt: "t1", refreshToken: "r", refreshTokenExpiresAt: "t2" };

describe("the refresh answer", () => {
  it("keeps the four token texts and drops the rest", () => {
    expect(refreshAnswerSchema.parse({ status: "success", data: { ...tokens, tokenType: "bearer", x: 1 } })).toEqual({ status: "success", data: tokens });
  });
  it("fails without refreshTokenExpiresAt or with another status", () => {
    const { refreshTokenExpiresAt: _r, ...partial } = tokens;
    expect(refreshAnswerSchema.safeParse({ status: "success", data: partial }).success).toBe(false);
    expect(refreshAnswerSchema.safeParse({ status: "ok", data: tokens }).success).toBe(false);
  });
});

describe("uploads", () => {
  it("tells media uploads and instant sessions apart", () => {
    expect(isInstantSession({ type: "vt-instant-session" })).toBe(true);
    expect(["vt-mobile-recording", "vt-desktop-recording", "vt-video"].every((type) => isMediaUpload({ type }))).toBe(true);
    expect(isMediaUpload({ type: "vt-document" })).toBe(false);
    expect(findMediaUpload([{ type: "vt-document", id: 1 }, { type: "vt-video", id: 2 }, { type: "vt-desktop-recording", id: 3 }])?.id).toBe(2);
    expect(findMediaUpload([{ type: "vt-document" }])).toBeUndefined();
  });

  it("validates the upload status answer with nulls for absent texts", () => {
    expect(uploadStatusAnswerSchema.parse({ status: "processing", extra: 1 })).toEqual({ status: "processing", abstract: null, ostraneProjectStatus: null });
    expect(uploadStatusAnswerSchema.safeParse({ abstract: "x" }).success).toBe(false);
  });

  it("counts received statuses and non-empty results as received", () => {
    expect(isUploadReceived({ status: "pending-conversion", abstract: null, ostraneProjectStatus: null })).toBe(true);
    expect(isUploadReceived({ status: "uploading", abstract: "", ostraneProjectStatus: null })).toBe(false);
    expect(isUploadReceived({ status: "uploading", abstract: "An abstract", ostraneProjectStatus: null })).toBe(true);
    expect(isUploadReceived({ status: "uploading", abstract: null, ostraneProjectStatus: "done" })).toBe(true);
  });
});

describe("users", () => {
  const user = (korrinthAdmin?: unknown) => ({ id: "u", role: "student", meta: korrinthAdmin === undefined ? {} : { korrinthAdmin } }) as unknown as UserRecord;
  it("isInstructor trims and ignores case", () => {
    expect(isInstructor(user({ userId: "1", user_type: " Instructor " }))).toBe(true);
    expect(isInstructor(user({ userId: "1", user_type: "student" }))).toBe(false);
    expect(isInstructor(user())).toBe(false);
    expect(isInstructor(user(null))).toBe(false);
    expect(isInstructor(user({ userId: "1" }))).toBe(false);
    expect(isInstructor({ id: "u" } as unknown as UserRecord)).toBe(false);
    expect(isInstructor(null)).toBe(false);
  });
  it("counts a non-null korrinthAdmin as an organisation user", () => {
    expect(isOrganisationUser(user({ userId: "1", user_type: "x" }))).toBe(true);
    expect(isOrganisationUser(user(null))).toBe(false);
    expect(isOrganisationUser(user())).toBe(false);
  });
});

describe("session not found", () => {
  it("names the session", () => {
    const error = new SessionNotFoundError("s9");
    expect(error.name).toBe("SessionNotFoundError");
    expect(error.message).toBe("Session s9 not found");
    expect(error.sessionId).toBe("s9");
    expect(error).toBeInstanceOf(Error);
  });
  it.each([
    [{ status: "success", data: {} }, true],
    [{ status: "success", data: { id: null } }, true],
    [{ status: "success", data: { id: "s1" } }, false],
    [{ status: "success", data: null }, false],
    [{ status: "error", data: {} }, false],
    ["text", false],
  ])("%o → %s", (answer, expected) => {
    expect(isSessionNotFoundAnswer(answer)).toBe(expected);
  });
});

describe("formatSchemaIssues", () => {
  it("lists dotted paths with (root) for the root", () => {
    const schema = z.object({ data: z.object({ uploads: z.array(z.object({ id: z.string() })) }) });
    const result = schema.safeParse({ data: { uploads: [{ id: 1 }] } });
    expect(formatSchemaIssues(result.error)).toEqual([expect.stringMatching(/^data\.uploads\.0\.id: /)]);
    expect(formatSchemaIssues(z.string().safeParse(1).error)).toEqual([expect.stringMatching(/^\(root\): /)]);
    expect(formatSchemaIssues(new Error("x"))).toBeNull();
  });
});

describe("note-taker records", () => {
  it("validates a calendar task and fills nulls", () => {
    expect(calendarTaskSchema.parse({ id: "t", name: "Bio", status: null, updated_at: "u", extra: 1 })).toEqual({
      id: "t",
      name: "Bio",
      status: null,
      start_time: null,
      end_time: null,
      service_type: null,
      updated_at: "u",
    });
    expect(calendarTaskSchema.safeParse({ id: 1, updated_at: "u" }).success).toBe(false);
    expect(noteTakerInfoSchema.parse({ courseCode: "B101" }).courseCode).toBe("B101");
    expect(noteTakerInfoSchema.safeParse({ name: 3 }).success).toBe(false);
  });
});

describe("AI text tools", () => {
  it("validates tones and text answers", () => {
    expect(rewriteToneSchema.options).toEqual(["shorter", "longer", "clearer", "formal", "casual"]);
    expect(rewriteToneSchema.safeParse("../admin").success).toBe(false);
    expect(aiTextAnswerSchema.parse({ status: "success", data: { text: "x" } }).data).toEqual({ text: "x" });
    expect(aiTextAnswerSchema.safeParse({ status: "success", data: { text: 1 } }).success).toBe(false);
    expect(readAloudMaxCharacters).toBe(5000);
  });
});

describe("slides", () => {
  it("recognises the seven extensions in any case", () => {
    expect(isSupportedSlide("Deck.PPTX")).toBe(true);
    expect(isConvertibleSlide("notes.odt")).toBe(true);
    expect(isPdfSlide("a.PDF")).toBe(true);
    expect(isConvertibleSlide("a.pdf")).toBe(false);
    expect(isSupportedSlide("a.key")).toBe(false);
    expect(SLIDE_ACCEPT.startsWith(".pptx,.ppt,.odp,.docx,.doc,.odt,.pdf,application/vnd.openxmlformats")).toBe(true);
    expect(SLIDE_ACCEPT.split(",")).toHaveLength(14);
    expect(SLIDE_SIZE_LIMIT_BYTES).toBe(45 * 1024 * 1024);
  });
});

describe("reference tables", () => {
  it("lists countries, password rules and badges in order", () => {
    expect(COUNTRIES.map((country) => country.code)).toEqual(["CA", "GB", "US", "OTHER"]);
    expect(COUNTRIES.filter((country) => country.hasFlag)).toHaveLength(3);
    expect(PASSWORD_RULES.map((rule) => rule.key)).toEqual([
      "auth.passwordRuleLength",
      "auth.passwordRuleUppercase",
      "auth.passwordRuleLowercase",
      "auth.passwordRuleNumber",
      "auth.passwordRuleSpecial",
    ]);
    expect(PASSWORD_RULES.map((rule) => rule.test("Abcdef1!"))).toEqual([true, true, true, true, true]);
    expect(NOTE_STATUS_BADGES.none).toBeNull();
    expect(NOTE_STATUS_BADGES.error).toEqual({ key: "noteStatus.error", tone: "error" });
    expect(aiNotesDocumentName("s1")).toBe("s1.aiNotes");
  });
});
