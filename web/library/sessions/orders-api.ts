// The user's professional-notes orders as the library lists need them (for the notes status).
import { useCallback, useEffect, useMemo, useState } from "react";
import { z } from "zod";
import { apiJson } from "../../app/api/client.ts";
import { createLogger } from "../../app/core/logger.ts";
import { envelopeSchema } from "../../app/records/envelope.ts";
import { notesStatusMap, type NotesStatus } from "../tables/notes-status.ts";

const log = createLogger("LibraryOrders");

const orderSchema = z.object({
  id: z.string(),
  sessionId: z.string().nullish(),
  uploadId: z.string().nullish(),
  orderType: z.string(),
  orderStatus: z.string(),
});

const ordersAnswer = envelopeSchema(z.array(orderSchema));

export type ListedOrder = z.infer<typeof orderSchema>;

export async function listOrders(): Promise<ListedOrder[]> {
  return ordersAnswer.parse(await apiJson("/self/orders")).data;
}

/** The notes status per session id, loaded on mount; a failed load shows no status. */
export function useNotesStatuses(): { statuses: Map<string, NotesStatus>; orders: readonly ListedOrder[]; reload: () => Promise<void> } {
  const [orders, setOrders] = useState<ListedOrder[]>([]);
  const reload = useCallback(async () => {
    try {
      setOrders(await listOrders());
    } catch (error) {
      log.warn("Failed to load professional notes orders", error);
    }
  }, []);
  useEffect(() => {
    void reload();
  }, [reload]);
  const statuses = useMemo(() => notesStatusMap(orders), [orders]);
  return { statuses, orders, reload };
}
