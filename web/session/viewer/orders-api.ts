// The note-taker's hand-over of professional notes: the order goes to review.
import { apiJson } from "../../app/api/client.ts";
import { idSegment } from "../../app/sessions/session-paths.ts";

export async function markOrderInReview(orderId: string): Promise<void> {
  await apiJson(`/self/orders/${idSegment(orderId)}/in-review`, { method: "PATCH", body: {} });
}
