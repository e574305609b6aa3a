// The professional-notes orders of a user: GET /self/orders lists them, newest last as placed.
// The seed gives the student one "pro-notes" order of every status class the library tells apart.
import { HttpError, ok } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import { SEED_USERS } from "../seed.ts";
import type { FakeState } from "../state.ts";
import { tiptapJsonToHtml } from "./tiptap-html.ts";
import { visibleUpload } from "./uploads.ts";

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
  /** The delivered notes as stored editor JSON text (completed orders). */
  notes?: string;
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

/** The notes a completed seeded order delivers: a small stored editor document. */
export const DELIVERED_NOTES = JSON.stringify({
  type: "doc",
  content: [
    { type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: "Cell division" }] },
    { type: "paragraph", content: [{ type: "text", text: "Mitosis has " }, { type: "text", marks: [{ type: "bold" }], text: "four" }, { type: "text", text: " phases." }] },
    { type: "bulletList", content: [{ type: "listItem", content: [{ type: "paragraph", content: [{ type: "text", text: "Prophase" }] }] }] },
  ],
});

/** Per hour of recording, in minor units of the order's currency. */
export const ORDER_UNIT_AMOUNT = 3_000;
const LIVE_EXCLUDED = new Set(["pending-payment", "canceled", "order-cancelled", "order-creation-failed", "task-cancelled", "task-cancelled--duplicate", "task-cancelled--media-quality", "task-cancelled--missing-media", "task-cancelled--no-discussion"]);
const isLive = (order: { orderStatus: string }) => !LIVE_EXCLUDED.has(order.orderStatus);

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
    // Placing an order answers with the order and its payment fields beside it; it is refused
    // while a live order stands for the recording.
    table.post("/self/orders", (request) => {
      const user = service.requireUser(request);
      const body = (request.body ?? {}) as Record<string, unknown>;
      if (body.orderType !== "pro-notes" || typeof body.uploadId !== "string") throw new HttpError(400, "orderType and uploadId are required");
      const turnaroundTime = body.turnaroundTime ?? "48hours";
      if (turnaroundTime !== "48hours" && turnaroundTime !== "24hours") throw new HttpError(400, "Unknown turnaround time");
      const { session, upload } = visibleUpload(service.state, user.id, body.uploadId);
      const orders = ordersData(service.state).orders;
      const standing = [...orders, ...session.orders.map((order) => ({ ...order, uploadId: upload.id }))].filter((order) => order.uploadId === upload.id && order.orderType === "pro-notes" && isLive(order));
      if (standing.length > 0) throw new HttpError(409, "An order already exists for this upload");
      const organisation = user.meta.korrinthAdmin !== undefined && user.meta.korrinthAdmin !== null;
      const hours = (upload.duration ?? 0) / 3_600_000;
      const at = service.state.nowIso();
      const order = addProNotesOrder(service.state, session.id, organisation ? "pending-task-creation" : "pending-payment", at);
      Object.assign(order, {
        userId: user.id,
        uploadId: upload.id,
        orderOptions: { turnaroundTime },
        unitAmount: ORDER_UNIT_AMOUNT,
        totalAmount: organisation ? 0 : Math.ceil(hours * ORDER_UNIT_AMOUNT),
        stripePaymentIntentId: organisation ? null : `pi_${order.id}`,
        stripePaymentIntentStatus: organisation ? null : "requires_payment_method",
      });
      session.orders.push({ id: order.id, orderType: order.orderType, orderStatus: order.orderStatus, createdAt: at, noteTakerId: null });
      const payment = organisation ? { paymentIntent: null, ephemeralKey: null } : { paymentIntent: { id: `pi_${order.id}`, client_secret: `pi_${order.id}_secret` }, ephemeralKey: `ek_${order.id}` };
      return ok({ ...order, ...payment }, undefined, 201);
    });

    table.get("/self/orders/:id/download", (request) => {
      const user = service.requireUser(request);
      const order = ordersData(service.state).orders.find((item) => item.id === request.params.id && (item.userId === user.id || item.noteTakerId === user.id));
      if (!order) throw new HttpError(404, "Order not found");
      if (order.orderStatus !== "completed" || order.notes === undefined) throw new HttpError(409, "The notes are not delivered yet");
      return ok({ notes: order.notes });
    });

    // The service's own conversion of a stored editor document to HTML.
    table.post("/utils/convert-tiptap-json-to-html", (request) => {
      service.requireUser(request);
      if (request.body === undefined) throw new HttpError(400, "Body is not JSON");
      return { status: 200, raw: tiptapJsonToHtml(request.body), headers: { "Content-Type": "text/html; charset=utf-8" } };
    });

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
      if (!state.sessions.some((session) => session.id === sessionId)) continue;
      const order = addProNotesOrder(state, sessionId, status, "2025-01-05T09:00:00.000Z");
      if (status === "completed") order.notes = DELIVERED_NOTES;
    }
  },
};
