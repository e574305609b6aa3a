// Professional-notes orders: placing one (the answer doubles as the quote), finding the live one
// of a recording, the delivered notes, their conversion to HTML and the note-taker's hand-over.
// Answers are used as the service sends them, behind light guards: a list that is no list reads
// as empty, and missing notes fail with a message rather than passing on undefined.
import { apiBlobPost, apiJson } from "../../app/api/client.ts";
import { idSegment } from "../../app/api/id-segment.ts";
import { createLogger } from "../../app/core/logger.ts";
import { isLiveOrder, PRO_NOTES_ORDER_TYPE } from "../../app/records/orders.ts";

const log = createLogger("ProNotesApi");

export type TurnaroundTime = "48hours" | "24hours";

export interface ProNotesOrder {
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
  createdAt: string;
  updatedAt: string;
  noteTakerId?: string | null;
}

export interface ProNotesOrderResult {
  order: ProNotesOrder;
  clientSecret: string | null;
  paymentIntentId: string | null;
  ephemeralKey: string | null;
  alreadyPlaced: boolean;
}

const isRecord = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object" && !Array.isArray(value);
const text = (value: unknown): string | null => (typeof value === "string" ? value : null);
const dataOf = (answer: unknown): unknown => (isRecord(answer) ? answer.data : undefined);

export async function listOrders(): Promise<ProNotesOrder[]> {
  const data = dataOf(await apiJson("/self/orders"));
  return Array.isArray(data) ? (data.filter(isRecord) as unknown as ProNotesOrder[]) : [];
}

/** The live professional-notes order of the upload; nothing when none, or when listing fails. */
export async function findLiveOrder(uploadId: string): Promise<ProNotesOrder | undefined> {
  try {
    const orders = await listOrders();
    return orders.find((order) => order.uploadId === uploadId && order.orderType === PRO_NOTES_ORDER_TYPE && typeof order.orderStatus === "string" && isLiveOrder(order));
  } catch (error) {
    log.warn("Could not check for an existing professional notes order", error);
    return undefined;
  }
}

export async function requestOrder(uploadId: string, turnaroundTime: TurnaroundTime = "48hours"): Promise<ProNotesOrderResult> {
  let answer: unknown;
  try {
    answer = await apiJson("/self/orders", { method: "POST", body: { orderType: PRO_NOTES_ORDER_TYPE, uploadId, turnaroundTime } });
  } catch (error) {
    const standing = await findLiveOrder(uploadId);
    if (!standing) throw error;
    log.info("The order request failed, but an order already stands for this recording");
    return { order: standing, clientSecret: null, paymentIntentId: null, ephemeralKey: null, alreadyPlaced: true };
  }
  const data = dataOf(answer);
  if (!isRecord(data)) throw new Error("The order answer carried no order");
  const { paymentIntent, ephemeralKey, ...order } = data;
  const intent = isRecord(paymentIntent) ? paymentIntent : {};
  return {
    order: order as unknown as ProNotesOrder,
    clientSecret: text(intent.client_secret),
    paymentIntentId: text(intent.id),
    ephemeralKey: text(ephemeralKey),
    alreadyPlaced: false,
  };
}

/** The delivered notes as stored editor JSON text. */
export async function downloadOrderNotes(orderId: string): Promise<string> {
  const data = dataOf(await apiJson(`/self/orders/${idSegment(orderId)}/download`));
  const notes = isRecord(data) ? data.notes : undefined;
  if (typeof notes === "string") return notes;
  // Some stored notes come as the document itself rather than its text.
  if (isRecord(notes) || Array.isArray(notes)) return JSON.stringify(notes);
  throw new Error("The download carried no notes");
}

/** The server's HTML of an editor document. */
export async function convertNotesToHtml(document: unknown): Promise<string> {
  const body = new TextEncoder().encode(JSON.stringify(document));
  const blob = await apiBlobPost("/utils/convert-tiptap-json-to-html", body, "application/json");
  return blob.text();
}

export async function markOrderInReview(orderId: string): Promise<void> {
  await apiJson(`/self/orders/${idSegment(orderId)}/in-review`, { method: "PATCH", body: {} });
}

export const ProNotesApi = { requestOrder, findLiveOrder, listOrders, downloadOrderNotes, convertNotesToHtml, markOrderInReview };

/** The dialog's quote request for a recording: the order this request creates, as a price. */
export function quoteForUpload(uploadId: string | null) {
  return async (turnaround: TurnaroundTime) => {
    if (!uploadId) throw new Error("No recording");
    const { order, alreadyPlaced } = await requestOrder(uploadId, turnaround);
    return {
      totalAmount: typeof order.totalAmount === "number" ? order.totalAmount : 0,
      unitAmount: typeof order.unitAmount === "number" ? order.unitAmount : null,
      currency: typeof order.currency === "string" && order.currency !== "" ? order.currency : "usd",
      alreadyPlaced,
    };
  };
}
