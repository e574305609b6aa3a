// Professional-notes orders.

export interface SessionOrder {
  id: string;
  orderType: string;
  orderStatus: string;
  createdAt: string;
  noteTakerId: string | null;
}

type OrderLike = Pick<SessionOrder, "orderType" | "orderStatus">;

export const CANCELLED_ORDER_STATUSES: readonly string[] = [
  "canceled",
  "order-cancelled",
  "order-creation-failed",
  "task-cancelled",
  "task-cancelled--duplicate",
  "task-cancelled--media-quality",
  "task-cancelled--missing-media",
  "task-cancelled--no-discussion",
];

export const PRO_NOTES_ORDER_TYPE = "pro-notes";

export function isCancelledOrderStatus(status: string): boolean {
  return CANCELLED_ORDER_STATUSES.includes(status);
}

/** Neither awaiting payment nor cancelled. */
export function isLiveOrder(order: OrderLike): boolean {
  return order.orderStatus !== "pending-payment" && !isCancelledOrderStatus(order.orderStatus);
}

export type OrdersSummary = "delivered" | "blocking" | "none";

/**
 * "delivered" when a professional-notes order is completed; otherwise "blocking" when some
 * order is not awaiting payment (cancelled ones included); otherwise "none".
 */
export function summariseOrders(orders: readonly OrderLike[]): OrdersSummary {
  if (orders.some((order) => order.orderType === PRO_NOTES_ORDER_TYPE && order.orderStatus === "completed")) {
    return "delivered";
  }
  if (orders.some((order) => order.orderStatus !== "pending-payment")) return "blocking";
  return "none";
}

/** The first professional-notes order of the note-taker; null when none or no id is given. */
export function findProNotesOrderForNoteTaker<T extends SessionOrder>(
  orders: readonly T[],
  noteTakerId: string | null | undefined,
): T | null {
  if (!noteTakerId) return null;
  return orders.find((order) => order.orderType === PRO_NOTES_ORDER_TYPE && order.noteTakerId === noteTakerId) ?? null;
}
