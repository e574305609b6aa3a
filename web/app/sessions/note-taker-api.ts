// The note-taker reads: assigned captioning tasks, the sessions to take notes for, and the
// booking details of one session (also for guests, without a sign-in).
import { z } from "zod";
import { apiJson, getApiBaseUrl } from "../api/client.ts";
import { createLogger } from "../core/logger.ts";
import { calendarTaskSchema, noteTakerInfoSchema, type CalendarTask, type NoteTakerInfo } from "../records/note-taker.ts";
import type { ServerSession } from "../records/session-summary.ts";
import { idSegment, sessionPath } from "./session-paths.ts";

const log = createLogger("SessionsApi");

const assignedAnswerSchema = z.object({
  data: z.object({ calendar_tasks: z.array(calendarTaskSchema).nullish() }),
});

export async function listAssignedSessions(): Promise<CalendarTask[]> {
  const answer = await apiJson<unknown>("/self/sessions/assigned-sessions?isCaptioner=true&isNotetaker=false");
  return assignedAnswerSchema.parse(answer).data.calendar_tasks ?? [];
}

/** The sessions as the server sends them, each without its deleted uploads. */
export async function listNoteTakerSessions(): Promise<ServerSession[]> {
  const answer = await apiJson<{ data?: ServerSession[] }>("/self/sessions/list/notetaker");
  return (answer.data ?? []).map((session) => ({
    ...session,
    uploads: (session.uploads ?? []).filter((upload) => upload.deletedAt === null || upload.deletedAt === undefined),
  }));
}

const record = (value: unknown): Record<string, unknown> | null =>
  value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

/** The booking details inside an answer's `data`; null when it has no task or is not in shape. */
export function toNoteTakerInfo(data: unknown): NoteTakerInfo | null {
  const task = record(record(data)?.calendar_tasks_by_pk);
  if (!task) return null;
  const labels = record(task.labels) ?? {};
  // Some answers carry the booking's labels beside the task instead of inside it.
  const outer = record(data)?.booking_labels;
  const bookingLabels = Array.isArray(task.booking_labels) ? task.booking_labels : Array.isArray(outer) ? outer : [];
  const parsed = noteTakerInfoSchema.safeParse({
    name: task.name,
    start_time: task.start_time,
    end_time: task.end_time,
    tz: task.tz,
    service_type: task.service_type,
    courseCode: labels["Course Code"],
    college: labels.College,
    courseName: record(bookingLabels[0])?.course_name,
  });
  if (!parsed.success) {
    log.warn("Note-taker info is not in the expected shape", parsed.error.issues);
    return null;
  }
  return parsed.data;
}

export async function getNoteTakerInfo(sessionId: string): Promise<NoteTakerInfo | null> {
  try {
    const answer = await apiJson<{ data?: unknown }>(sessionPath(sessionId, "/notetaker-info"));
    return toNoteTakerInfo(answer?.data);
  } catch (error) {
    log.warn("Failed to load note-taker info", error);
    return null;
  }
}

// Outside the API client on purpose: a guest has no sign-in, so a 401 or 403 here must never
// start a token renewal or a forced sign-out of whoever else uses this window.
export async function getGuestNoteTakerInfo(sessionId: string): Promise<NoteTakerInfo | null> {
  try {
    const response = await fetch(`${getApiBaseUrl()}/sessions/${idSegment(sessionId)}/notetaker-info`);
    if (response.status < 200 || response.status >= 300) return null;
    const answer = record(await response.json());
    return toNoteTakerInfo(answer?.data);
  } catch (error) {
    log.warn("Failed to load guest note-taker info", error);
    return null;
  }
}
