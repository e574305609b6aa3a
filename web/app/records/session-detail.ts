// One session with everything the session page needs; validated, then normalised.
import { z } from "zod";
import { coerceBooleanValue, coerceFileSize, coerceKeywords, defaultFalseBoolean, parseListOrJsonText } from "./coercions.ts";
import { envelopeSchema } from "./envelope.ts";
import type { SessionOrder } from "./orders.ts";

export interface QuizCard {
  question: string;
  answer: string;
}

export interface SessionDetailUpload {
  id: string;
  type: string;
  mimeType: string;
  status: string;
  duration: number | null;
  createdAt: string;
  ostraneProjectStatus: string | null;
  abstract: string | null;
  title: string | null;
  uploadSource: string | null;
  keywords: string[] | null;
  quiz: QuizCard[] | null;
  fileSize: number | null;
}

export interface SessionDetail {
  id: string;
  userId: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  originalCreatedAt: string;
  folderId: string | null;
  noteTakerId: string | null;
  uploads: SessionDetailUpload[];
  orders: SessionOrder[];
  isShared: boolean;
  podiumHardwareId: string | null;
}

export const quizCardSchema = z.object({ question: z.string(), answer: z.string() });

const optionalText = z.string().nullish();

/** An upload of the detail answer as the server sends it. */
export const rawSessionDetailUploadSchema = z.object({
  id: z.string(),
  type: z.string(),
  mimeType: z.string(),
  status: z.string(),
  duration: z.number().nullable(),
  createdAt: z.string(),
  ostraneProjectStatus: optionalText,
  abstract: optionalText,
  title: optionalText,
  uploadSource: optionalText,
  // These three never fail the detail: unreadable values become null when normalised.
  keywords: z.unknown().optional(),
  quiz: z.unknown().optional(),
  fileSize: z.unknown().optional(),
  deletedAt: optionalText,
});

export const rawSessionOrderSchema = z.object({
  id: z.string(),
  orderType: z.string(),
  orderStatus: z.string(),
  createdAt: z.string(),
  noteTakerId: optionalText,
});

/** The session detail as the server sends it. */
export const rawSessionDetailSchema = z.object({
  id: z.string(),
  userId: z.string(),
  title: z.string(),
  createdAt: z.string(),
  updatedAt: z.string(),
  originalCreatedAt: z.string(),
  folderId: optionalText,
  noteTakerId: optionalText,
  uploads: z.array(rawSessionDetailUploadSchema),
  orders: z.array(rawSessionOrderSchema),
  // Null becomes false and "yes" fails here; absent becomes false in normaliseSessionDetail.
  isShared: defaultFalseBoolean.optional(),
  podiumHardwareId: optionalText,
});

/** The validated answer of GET /self/sessions/{id}. */
export const sessionDetailAnswerSchema = envelopeSchema(rawSessionDetailSchema);

export type RawSessionDetail = z.input<typeof rawSessionDetailSchema>;
export type RawSessionDetailUpload = z.input<typeof rawSessionDetailUploadSchema>;
/** The same records as they pass validation (what a server that answers correctly sends). */
export type ValidSessionDetail = z.infer<typeof rawSessionDetailSchema>;
export type ValidSessionDetailUpload = z.infer<typeof rawSessionDetailUploadSchema>;
export type ValidSessionOrder = z.infer<typeof rawSessionOrderSchema>;

/** A quiz (a list or its JSON text): the valid cards, or null when there are none. */
export function coerceQuiz(value: unknown): QuizCard[] | null {
  const list = parseListOrJsonText(value);
  if (list === null) return null;
  const cards = list.flatMap((item) => {
    const card = quizCardSchema.safeParse(item);
    return card.success ? [card.data] : [];
  });
  return cards.length > 0 ? cards : null;
}

function toDetailUpload(upload: RawSessionDetailUpload): SessionDetailUpload {
  return {
    id: upload.id,
    type: upload.type,
    mimeType: upload.mimeType,
    status: upload.status,
    duration: upload.duration ?? null,
    createdAt: upload.createdAt,
    ostraneProjectStatus: upload.ostraneProjectStatus ?? null,
    abstract: upload.abstract ?? null,
    title: upload.title ?? null,
    uploadSource: upload.uploadSource ?? null,
    keywords: coerceKeywords(upload.keywords),
    quiz: coerceQuiz(upload.quiz),
    fileSize: coerceFileSize(upload.fileSize),
  };
}

function toIsShared(value: unknown): boolean {
  if (value === null || value === undefined) return false;
  return coerceBooleanValue(value) === true;
}

/** The interface's form of a session detail whose envelope passed its check. */
export function normaliseSessionDetail(data: RawSessionDetail): SessionDetail {
  return {
    id: data.id,
    userId: data.userId,
    title: data.title,
    createdAt: data.createdAt,
    updatedAt: data.updatedAt,
    originalCreatedAt: data.originalCreatedAt,
    folderId: data.folderId ?? null,
    noteTakerId: data.noteTakerId ?? null,
    uploads: data.uploads
      .filter((upload) => upload.deletedAt === null || upload.deletedAt === undefined)
      .map(toDetailUpload),
    orders: data.orders.map((order) => ({
      id: order.id,
      orderType: order.orderType,
      orderStatus: order.orderStatus,
      createdAt: order.createdAt,
      noteTakerId: order.noteTakerId ?? null,
    })),
    isShared: toIsShared(data.isShared),
    podiumHardwareId: data.podiumHardwareId ?? null,
  };
}

/** Validates a detail answer and normalises it; a mismatch throws the schema's error. */
export function parseSessionDetailAnswer(answer: unknown): SessionDetail {
  return normaliseSessionDetail(sessionDetailAnswerSchema.parse(answer).data);
}
