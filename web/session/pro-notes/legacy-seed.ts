// The professional-notes document of a session whose notes were delivered in the older stored
// form: the completed order's notes, parsed and converted to HTML on the server, seed the empty
// shared document once. Any failure gives no seed and leaves the read-only tile empty.
import { createLogger } from "../../app/core/logger.ts";
import { PRO_NOTES_ORDER_TYPE, type SessionOrder } from "../../app/records/orders.ts";
import { parseSeedContent } from "../notes/parse-seed-content.ts";
import { convertNotesToHtml, downloadOrderNotes } from "./pro-notes-api.ts";

const log = createLogger("ProNotesSeed");

export async function fetchLegacyProNotes(orders: readonly Pick<SessionOrder, "id" | "orderType" | "orderStatus">[]): Promise<string | null> {
  const order = orders.find((item) => item.orderType === PRO_NOTES_ORDER_TYPE && item.orderStatus === "completed");
  if (!order) return null;
  try {
    const document = parseSeedContent(await downloadOrderNotes(order.id));
    if (!document) return null;
    const html = await convertNotesToHtml(document);
    return html.trim() === "" ? null : html;
  } catch (error) {
    log.warn(`Could not fetch legacy pro-notes for order ${order.id}: ${error instanceof Error ? error.message : String(error)}`);
    return null;
  }
}
