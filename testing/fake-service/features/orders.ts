// The professional-notes orders of a user: GET /self/orders lists them, newest last as placed.
// The seed gives the student one "pro-notes" order of every status class the library tells apart.
import { HttpError, ok } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import { SEED_USERS } from "../seed.ts";
import type { FakeState } from "../state.ts";

export interface FakeOrder {
  id: string;
  userId: string;
  sessionId: string | null;
  uploadId: string | null;
  orderType: string;
  orderStatus: string;
  orderOptions: Record<string, unknown>;
  totalAmount: number;
  unitAmount: number;
  currency: string;
  stripePaymentIntentId: string | null;
  stripePaymentIntentStatus: string | null;
  noteTakerId: string | null;
  createdAt: string;
  updatedAt: string;
}

interface OrdersData {
  orders: FakeOrder[];
}

export const ordersData = (state: FakeState) => state.feature<OrdersData>("orders", () => ({ orders: [] }));

/** Adds a "pro-notes" order for the session's first upload (tests and generated libraries). */
export function addProNotesOrder(state: FakeState, sessionId: string, orderStatus: string, createdAt = state.nowIso()): FakeOrder {
  const session = state.sessions.find((item) => item.id === sessionId);
  const orders = ordersData(state).orders;
  const order: FakeOrder = {
    id: `order-${orders.length + 1}`,
    userId: session?.userId ?? SEED_USERS.student.id,
    sessionId,
    uploadId: session?.uploads[0]?.id ?? null,
    orderType: "pro-notes",
    orderStatus,
    orderOptions: { turnaroundTime: "48hours" },
    totalAmount: 4_500,
    unitAmount: 3_000,
    currency: "usd",
    stripePaymentIntentId: null,
    stripePaymentIntentStatus: null,
    noteTakerId: null,
    createdAt,
    updatedAt: createdAt,
  };
  orders.push(order);
  return order;
}

/** Session → status: one of each class ("requested", "in-progress", "done", "error", unknown). */
export const SEEDED_ORDER_STATUSES: Readonly<Record<string, string>> = {
  "session-1": "completed",
  "session-2": "pending-task-creation",
  "session-3": "task-cancelled--media-quality",
  "demo-session-1": "in-review",
  "demo-session-2": "pending-payment",
};

export const ordersFeature: Feature = {
  name: "orders",
  routes(table, service) {
    table.get("/self/orders", (request) => {
      const user = service.requireUser(request);
      return ok(ordersData(service.state).orders.filter((order) => order.userId === user.id));
    });

    // The note-taker hands the notes over for review: only the order's own note-taker may.
    table.patch("/self/orders/:id/in-review", (request) => {
      const user = service.requireUser(request);
      const id = request.params.id!;
      const state = service.state;
      const listed = ordersData(state).orders.filter((order) => order.id === id);
      const onSessions = state.sessions.flatMap((session) => session.orders.filter((order) => order.id === id));
      const all: { noteTakerId?: string | null; orderStatus: string; updatedAt?: string }[] = [...listed, ...onSessions];
      if (all.length === 0 || !all.some((order) => order.noteTakerId === user.id)) throw new HttpError(404, "Order not found");
      for (const order of all) {
        order.orderStatus = "in-review";
        order.updatedAt = state.nowIso();
      }
      return ok(listed[0] ?? onSessions[0]);
    });
  },

  seed(state, seed) {
    if (seed === "empty") return;
    for (const [sessionId, status] of Object.entries(SEEDED_ORDER_STATUSES)) {
      if (state.sessions.some((session) => session.id === sessionId)) addProNotesOrder(state, sessionId, status, "2025-01-05T09:00:00.000Z");
    }
  },
};
