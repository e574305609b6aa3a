// The professional-notes status of each session, derived from the user's orders.
import { CANCELLED_ORDER_STATUSES, PRO_NOTES_ORDER_TYPE } from "../../app/records/orders.ts";

export type NotesStatus = "requested" | "in-progress" | "done" | "error" | "none";

const STATUS_CLASSES: Record<string, NotesStatus> = {
  "pending-task-creation": "requested",
  "pending-task-completion": "requested",
  "pending-completion": "requested",
  assigned: "in-progress",
  "in-review": "in-progress",
  pending: "in-progress",
  "task-in-progress": "in-progress",
  completed: "done",
  ...Object.fromEntries(CANCELLED_ORDER_STATUSES.map((status) => [status, "error" as const])),
};

export function notesStatusOf(orderStatus: string): NotesStatus {
  return Object.hasOwn(STATUS_CLASSES, orderStatus) ? STATUS_CLASSES[orderStatus]! : "none";
}

export interface OrderForStatus {
  sessionId?: string | null;
  orderType: string;
  orderStatus: string;
}

/**
 * Session id → status. The first order of a session decides, except that a later order replaces
 * "error" by anything but "error", and "none" by anything.
 */
export function notesStatusMap(orders: readonly OrderForStatus[]): Map<string, NotesStatus> {
  const map = new Map<string, NotesStatus>();
  for (const order of orders) {
    if (!order.sessionId || order.orderType !== PRO_NOTES_ORDER_TYPE) continue;
    const status = notesStatusOf(order.orderStatus);
    const held = map.get(order.sessionId);
    if (held === undefined || held === "none" || (held === "error" && status !== "error")) map.set(order.sessionId, status);
  }
  return map;
}

export const NOTES_STATUS_LABEL_KEYS: Record<Exclude<NotesStatus, "none">, string> = {
  requested: "noteStatus.requested",
  "in-progress": "noteStatus.inProgress",
  done: "noteStatus.done",
  error: "noteStatus.error",
};
