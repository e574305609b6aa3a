// The note-taker dashboard's rows: assigned sessions with their labels and search, and the live
// caption sessions made from the captioning tasks.
import type { CalendarTask } from "../../app/records/note-taker.ts";
import type { ServerSession, ServerSessionUpload } from "../../app/records/session-summary.ts";
import { timeOf } from "../tables/sort.ts";

export interface AssignedSession {
  id: string;
  title: string;
  orderId: string | null;
  orderStatus: string | null;
  turnaroundTime: number | null;
  uploads: (ServerSessionUpload & { duration: number | null })[];
}

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

/** The fields the dashboard reads from a note-taker session as the server sends it. */
export function toAssignedSession(session: ServerSession): AssignedSession {
  const options = session.orderOptions !== null && typeof session.orderOptions === "object" ? (session.orderOptions as Record<string, unknown>) : {};
  const hours = Number(options.turnaroundTime);
  return {
    id: session.id,
    title: session.title,
    orderId: text(session.orderId),
    orderStatus: text(session.orderStatus),
    turnaroundTime: options.turnaroundTime === null || options.turnaroundTime === undefined || !Number.isFinite(hours) ? null : hours,
    uploads: (session.uploads ?? []).map((upload) => ({ ...upload, duration: upload.duration ?? null })),
  };
}

/** "24h" up to 24 hours, "48h" above; "-" when the order gives none. */
export function turnaroundKey(hours: number | null | undefined): string | null {
  if (hours === null || hours === undefined || !Number.isFinite(hours)) return null;
  return hours <= 24 ? "noteTaker.turnaround24" : "noteTaker.turnaround48";
}

const ORDER_STATUS_KEYS: Record<string, string> = {
  "pending-task-creation": "noteStatus.pending",
  "pending-task-completion": "noteStatus.pending",
  "pending-completion": "noteStatus.pending",
  "task-in-progress": "noteStatus.inProgress",
  "in-review": "noteStatus.inReview",
  completed: "noteStatus.done",
  canceled: "noteStatus.error",
  "order-cancelled": "noteStatus.error",
  "task-cancelled": "noteStatus.error",
};

/** The catalog key of an order status, or null to show the raw text. */
export const orderStatusKey = (status: string | null): string | null => (status ? (ORDER_STATUS_KEYS[status] ?? null) : null);

/** Sessions whose title or order id holds the text (not trimmed), both in lower case. */
export function filterAssigned(sessions: readonly AssignedSession[], query: string): AssignedSession[] {
  if (query.trim() === "") return [...sessions];
  const needle = query.toLowerCase();
  return sessions.filter((session) => session.title.toLowerCase().includes(needle) || (session.orderId ?? "").toLowerCase().includes(needle));
}

export interface LiveSessionRow {
  id: string;
  title: string;
  startTime: string | null;
  endTime: string | null;
  status: string | null;
  vtSubmitted: boolean;
}

/** Tasks newest first by start time, else by last update; each as a row. */
export function liveSessionRows(tasks: readonly CalendarTask[], submittedIds: ReadonlySet<string>, fallbackTitle: string): LiveSessionRow[] {
  const when = (task: CalendarTask) => timeOf(task.start_time) ?? timeOf(task.updated_at) ?? 0;
  return [...tasks]
    .sort((a, b) => when(b) - when(a))
    .map((task) => ({
      id: task.id,
      title: task.name?.trim() || fallbackTitle,
      startTime: task.start_time,
      endTime: task.end_time,
      status: task.status,
      vtSubmitted: submittedIds.has(task.id),
    }));
}

/** The catalog key of a live session's status, or null to show the raw status. */
export function liveStatusKey(row: Pick<LiveSessionRow, "status" | "vtSubmitted">): string | null {
  if (row.status === "completed") return "noteTaker.statusConfirmed";
  if (row.vtSubmitted) return "noteTaker.statusSubmitted";
  if (!row.status) return "noteTaker.statusScheduled";
  if (row.status === "task-in-progress" || row.status === "in-progress") return "noteTaker.statusInProgress";
  if (row.status === "canceled" || row.status === "cancelled") return "noteTaker.statusCancelled";
  return null;
}

/** The route a live session row opens. */
export const liveSessionTarget = (row: Pick<LiveSessionRow, "vtSubmitted">): "/captioner/$sessionId/review" | "/captioner/$sessionId" =>
  row.vtSubmitted ? "/captioner/$sessionId/review" : "/captioner/$sessionId";
