// The session page's professional-notes request: the order dialog for the session's recording
// and the detail fetched again after an order.
import { useCallback, useMemo, useState } from "react";
import { createLogger } from "../../app/core/logger.ts";
import { summariseOrders, type SessionOrder } from "../../app/records/orders.ts";
import type { SessionDetail } from "../../app/records/session-detail.ts";
import { isOrganisationUser, type UserRecord } from "../../app/records/user.ts";
import { invalidatePrefetchedSession } from "../data/session-prefetch.ts";
import { fetchSessionDetail } from "../data/session-requests.ts";
import { organisationTurnaroundHours } from "./order-terms.ts";
import { quoteForUpload } from "./pro-notes-api.ts";
import { ProNotesDialog } from "./pro-notes-dialog.tsx";

const log = createLogger("SessionPage");

export interface ProNotesRequestInputs {
  sessionId: string;
  title: string;
  duration: number | null;
  orders: readonly SessionOrder[];
  recordingUploadId: string | null;
  user: UserRecord | null;
  setSession(session: SessionDetail): void;
}

export function useProNotesRequest(inputs: ProNotesRequestInputs): { open(): void; dialog: React.ReactNode } {
  const { sessionId, setSession } = inputs;
  const [open, setOpen] = useState(false);
  const onGetQuote = useMemo(() => quoteForUpload(inputs.recordingUploadId), [inputs.recordingUploadId]);
  const onConfirmOrder = useCallback(async () => {
    invalidatePrefetchedSession(sessionId);
    try {
      setSession(await fetchSessionDetail(sessionId));
    } catch (error) {
      log.warn("Could not refresh the session after ordering pro notes", error);
    }
  }, [sessionId, setSession]);
  const dialog = (
    <ProNotesDialog
      open={open}
      onOpenChange={setOpen}
      sessionTitle={inputs.title}
      duration={inputs.duration}
      isOrganisationUser={isOrganisationUser(inputs.user)}
      organisationTurnaroundHours={organisationTurnaroundHours(inputs.user)}
      existingOrder={summariseOrders(inputs.orders)}
      onGetQuote={onGetQuote}
      onConfirmOrder={onConfirmOrder}
    />
  );
  return { open: useCallback(() => setOpen(true), []), dialog };
}
