// The screens and windows the host offers to record, as cards; answers the chosen source's id.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { z } from "zod";
import type { captureSourceSchema } from "../../app/desktop/index.ts";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, RadioGroup, RadioGroupCard, useRestoreFocusOnClose } from "../../app/ui/index.ts";

export type CaptureSource = z.infer<typeof captureSourceSchema>;

export interface CaptureSourcePickerProps {
  listSources: () => Promise<CaptureSource[]>;
  onConfirm: (sourceId: string) => void;
  onCancel: () => void;
}

type Listing = { kind: "loading" } | { kind: "failed" } | { kind: "ready"; sources: CaptureSource[] };

export function captureSourceLabel(source: CaptureSource, t: (key: string, values?: Record<string, unknown>) => string): string {
  if (source.sourceType === "screen" && source.screenNumber !== undefined) {
    return t(source.isPrimary ? "recording.screenLabelPrimary" : "recording.screenLabel", { number: source.screenNumber });
  }
  return source.name;
}

export function CaptureSourcePicker({ listSources, onConfirm, onCancel }: CaptureSourcePickerProps) {
  const { t } = useTranslation();
  const [listing, setListing] = useState<Listing>({ kind: "loading" });
  const [chosen, setChosen] = useState("");
  const firstCard = useRef<HTMLButtonElement>(null);
  const restoreFocus = useRestoreFocusOnClose(true);
  const listRef = useRef(listSources);
  listRef.current = listSources;

  useEffect(() => {
    let live = true;
    listRef.current().then(
      (sources) => live && setListing({ kind: "ready", sources }),
      () => live && setListing({ kind: "failed" }),
    );
    return () => {
      live = false;
    };
  }, []);

  const sources = listing.kind === "ready" ? listing.sources : [];
  const screens = sources.filter((source) => source.sourceType === "screen");
  const windows = sources.filter((source) => source.sourceType === "window");
  const ordered = [...screens, ...windows];

  useEffect(() => {
    if (ordered.length > 0) firstCard.current?.focus();
  }, [ordered.length]);

  const card = (source: CaptureSource) => {
    const label = captureSourceLabel(source, t);
    return (
      <RadioGroupCard key={source.id} value={source.id} ref={source.id === ordered[0]?.id ? firstCard : undefined} aria-label={label} data-testid="capture-source">
        {source.thumbnail ? (
          <img src={source.thumbnail} alt="" className="aspect-video w-full rounded-md bg-muted object-contain" />
        ) : (
          <span aria-hidden className="block aspect-video w-full rounded-md bg-muted" />
        )}
        <span className="line-clamp-2 font-medium">{label}</span>
      </RadioGroupCard>
    );
  };

  const status =
    listing.kind === "loading"
      ? t("recording.capturePickerLoading")
      : listing.kind === "failed"
        ? t("recording.capturePickerFailed")
        : sources.length === 0
          ? t("recording.capturePickerEmpty")
          : null;

  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className="sm:max-w-2xl" onOpenAutoFocus={(event) => ordered.length > 0 && event.preventDefault()} onCloseAutoFocus={restoreFocus}>
        <DialogHeader>
          <DialogTitle>{t("recording.capturePickerTitle")}</DialogTitle>
          <DialogDescription>{t("recording.capturePickerDescription")}</DialogDescription>
        </DialogHeader>
        {status !== null ? (
          <p role="status" className="py-6 text-center text-sm text-muted-foreground">
            {status}
          </p>
        ) : (
          <RadioGroup value={chosen} onValueChange={setChosen} aria-label={t("recording.capturePickerTitle")} className="flex flex-col gap-4">
            {screens.length > 0 && (
              <section className="flex flex-col gap-2">
                <h3 className="text-sm font-semibold">{t("recording.capturePickerScreens")}</h3>
                <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">{screens.map(card)}</div>
              </section>
            )}
            {windows.length > 0 && (
              <section className="flex flex-col gap-2">
                <h3 className="text-sm font-semibold">{t("recording.capturePickerWindows")}</h3>
                <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">{windows.map(card)}</div>
              </section>
            )}
            {screens.length > 0 && windows.length === 0 && <p className="text-sm text-muted-foreground">{t("recording.capturePickerNoWindowsHint")}</p>}
          </RadioGroup>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            {t("common.cancel")}
          </Button>
          <Button disabled={chosen === ""} onClick={() => onConfirm(chosen)}>
            {t("recording.capturePickerShare")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
