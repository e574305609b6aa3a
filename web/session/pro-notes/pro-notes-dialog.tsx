// The professional-notes order dialog: the order form with its turnaround choice and payment
// panel, the quote asked for on opening (an individual's quote is the order that request
// creates), and the placed, already-ordered and delivered views.
import { CheckCircle2Icon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { createLogger } from "../../app/core/logger.ts";
import type { OrdersSummary } from "../../app/records/orders.ts";
import { Button, cn, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, formatDuration, Spinner, useRestoreFocusOnClose } from "../../app/ui/index.ts";
import { fixedTurnaround, formatAmount, MINIMUM_ORDER_MINOR_UNITS } from "./order-terms.ts";
import type { TurnaroundTime } from "./pro-notes-api.ts";

const log = createLogger("ProNotesDialog");

export interface ProNotesQuote {
  totalAmount: number;
  unitAmount: number | null;
  currency: string;
  alreadyPlaced: boolean;
}

export interface ProNotesDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  sessionTitle: string;
  /** The recording's length in ms. */
  duration: number | null;
  isOrganisationUser: boolean;
  organisationTurnaroundHours: number | null;
  existingOrder: OrdersSummary;
  onGetQuote(turnaround: TurnaroundTime): Promise<ProNotesQuote>;
  onConfirmOrder(): Promise<void> | void;
}

type Result = "placed" | "already-ordered" | null;

export function ProNotesDialog(props: ProNotesDialogProps) {
  const { open, onOpenChange, isOrganisationUser, existingOrder, onGetQuote, onConfirmOrder } = props;
  const { t } = useTranslation();
  const fixed = isOrganisationUser && props.organisationTurnaroundHours !== null ? fixedTurnaround(props.organisationTurnaroundHours) : null;
  const startTurnaround: TurnaroundTime = fixed ?? "48hours";
  const [turnaround, setTurnaround] = useState<TurnaroundTime>(startTurnaround);
  const [result, setResult] = useState<Result>(null);
  const [quote, setQuote] = useState<ProNotesQuote | null>(null);
  const [quoteLoading, setQuoteLoading] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [failed, setFailed] = useState(false);
  const restoreFocus = useRestoreFocusOnClose(open);
  const asked = useRef(false);

  // An individual's quote is asked for once per opening.
  useEffect(() => {
    if (!open) {
      asked.current = false;
      return;
    }
    if (isOrganisationUser || existingOrder !== "none" || quote || quoteLoading || asked.current) return;
    asked.current = true;
    setQuoteLoading(true);
    onGetQuote(turnaround)
      .then((answer) => {
        if (answer.alreadyPlaced) setResult("already-ordered");
        else setQuote(answer);
      })
      .catch((error: unknown) => log.warn("Failed to get pro notes quote", error))
      .finally(() => setQuoteLoading(false));
  }, [open, isOrganisationUser, existingOrder, quote, quoteLoading, turnaround, onGetQuote]);

  const reset = () => {
    setResult(null);
    setQuote(null);
    setFailed(false);
    setTurnaround(startTurnaround);
  };
  const changeOpen = (next: boolean) => {
    if (!next && confirming) return;
    if (!next) reset();
    onOpenChange(next);
  };

  const confirm = async () => {
    setFailed(false);
    setConfirming(true);
    try {
      if (isOrganisationUser) {
        const answer = await onGetQuote(turnaround);
        if (answer.alreadyPlaced) {
          setResult("already-ordered");
          return;
        }
      }
      await onConfirmOrder();
      setResult("placed");
    } catch (error) {
      log.warn(isOrganisationUser ? "Failed to place organisation pro notes order" : "Failed to confirm personal pro notes order", error);
      setFailed(true);
    } finally {
      setConfirming(false);
    }
  };

  const loading = quoteLoading || confirming;
  const view = result ?? (!loading && existingOrder === "delivered" ? "delivered" : !loading && existingOrder === "blocking" ? "already-ordered" : "form");
  const delivery = t(turnaround === "24hours" ? "proNotes.deliveredWithin24" : "proNotes.deliveredWithin48");
  const durationText = props.duration !== null ? formatDuration(props.duration) : null;

  const resultView = (title: string, text: string) => (
    <>
      <DialogHeader className="items-center text-center">
        <CheckCircle2Icon aria-hidden className="size-10 text-primary" />
        <DialogTitle>{title}</DialogTitle>
        <DialogDescription>{text}</DialogDescription>
      </DialogHeader>
      <DialogFooter>
        <Button onClick={() => changeOpen(false)}>{t("common.close")}</Button>
      </DialogFooter>
    </>
  );

  const choice = (value: TurnaroundTime, hours: number, label: string) => {
    const disabled = fixed !== null && fixed !== value;
    return (
      <Button
        type="button"
        variant="outline"
        aria-pressed={turnaround === value}
        disabled={disabled}
        onClick={() => setTurnaround(value)}
        className={cn("h-auto flex-1 flex-col items-start gap-0.5 py-2", turnaround === value && "border-primary bg-accent")}
      >
        <span className="font-medium">
          {hours} {t("proNotes.hours")}
        </span>
        <span className="text-xs text-muted-foreground">{label}</span>
      </Button>
    );
  };

  const paymentPanel = () => {
    if (isOrganisationUser) {
      return (
        <div className="rounded-md bg-muted p-3 text-sm">
          <p className="font-medium">{t("proNotes.paidByOrganisation")}</p>
          <p className="text-muted-foreground">{t("proNotes.paidByOrganisationDescription")}</p>
        </div>
      );
    }
    if (quote) {
      return (
        <div className="flex flex-col gap-1 rounded-md bg-muted p-3 text-sm" data-slot="pro-notes-quote">
          {quote.totalAmount <= MINIMUM_ORDER_MINOR_UNITS && <p>{t("proNotes.minimumOrderNotice", { amount: formatAmount(MINIMUM_ORDER_MINOR_UNITS, quote.currency) })}</p>}
          {quote.unitAmount !== null && durationText !== null && (
            <p>
              {t("proNotes.cost")}: {formatAmount(quote.unitAmount, quote.currency)}
              {t("proNotes.perHour")} × {durationText}
            </p>
          )}
          <p className="font-medium">
            {t("proNotes.subtotal")}: {formatAmount(quote.totalAmount, quote.currency)} {quote.currency.toUpperCase()}
          </p>
        </div>
      );
    }
    if (quoteLoading) {
      return (
        <div className="flex justify-center p-3" role="status">
          <Spinner />
          <span className="sr-only">{t("common.loading")}</span>
        </div>
      );
    }
    return <p className="text-sm text-muted-foreground">{t("proNotes.paymentNotice")}</p>;
  };

  return (
    <Dialog open={open} onOpenChange={changeOpen}>
      <DialogContent className="sm:max-w-md" data-slot="pro-notes-dialog" onCloseAutoFocus={restoreFocus}>
        {view === "placed" && resultView(t("proNotes.orderPlaced"), delivery)}
        {view === "already-ordered" && resultView(t("proNotes.alreadyOrdered"), t("proNotes.alreadyOrderedDescription"))}
        {view === "delivered" && resultView(t("proNotes.notesReady"), t("proNotes.notesReadyDescription"))}
        {view === "form" && (
          <>
            <DialogHeader>
              <DialogTitle>{t("proNotes.orderTitle")}</DialogTitle>
              <DialogDescription>{t("proNotes.orderDescription")}</DialogDescription>
            </DialogHeader>
            <div className="flex flex-col gap-1 rounded-md border border-border p-3 text-sm">
              <p className="font-medium">{props.sessionTitle}</p>
              {durationText !== null && <p className="text-muted-foreground tabular-nums">{durationText}</p>}
              <ul className="mt-1 list-disc pl-5">
                <li>{t("proNotes.featureProNotes")}</li>
                <li>{delivery}</li>
              </ul>
            </div>
            {!quote && !loading && (
              <div className="flex flex-col gap-2" role="group" aria-labelledby="pro-notes-turnaround">
                <p id="pro-notes-turnaround" className="text-sm font-medium">
                  {t("proNotes.turnaround")}
                  {fixed !== null && ` (${t("proNotes.setByOrganisation")})`}
                </p>
                <div className="flex gap-2">
                  {choice("48hours", 48, t("proNotes.standard"))}
                  {choice("24hours", 24, t("proNotes.express"))}
                </div>
              </div>
            )}
            {paymentPanel()}
            {failed && (
              <p role="alert" className="text-sm text-destructive">
                {t("proNotes.orderFailed")}
              </p>
            )}
            <DialogFooter>
              <Button variant="outline" onClick={() => changeOpen(false)} disabled={confirming}>
                {t("common.cancel")}
              </Button>
              <Button onClick={() => void confirm()} disabled={confirming || (!isOrganisationUser && !quote)}>
                {confirming ? t("proNotes.placing") : isOrganisationUser ? t("proNotes.placeOrder") : t("proNotes.confirmAndPay")}
              </Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
