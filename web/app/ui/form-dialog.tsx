import { useId, type FormEvent, type ReactNode } from "react";
import { DialogFooter } from "./dialog.tsx";
import { BusyButton, DialogCancelButton, KitDialogFrame, type ExtraAttributes, type KitDialogFrameProps } from "./kit-dialog-frame.tsx";

export interface FormDialogProps extends Omit<KitDialogFrameProps, "descriptionLive"> {
  /** The fields. */
  children: ReactNode;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  submitLabel?: ReactNode;
  cancelLabel?: ReactNode;
  submitDisabled?: boolean;
  /** Shown above the buttons and read as the submit button's description. */
  submitDisabledReason?: string;
  loadingLabel?: ReactNode;
  sidePanelLayout?: boolean;
  sidePanel?: ReactNode;
  cancelAttributes?: ExtraAttributes;
}

export function FormDialog({
  children,
  onSubmit,
  submitLabel = "Save",
  cancelLabel = "Cancel",
  submitDisabled = false,
  submitDisabledReason,
  loadingLabel,
  sidePanelLayout = false,
  sidePanel,
  cancelAttributes,
  ...frame
}: FormDialogProps) {
  const reasonId = useId();
  const loading = frame.loading ?? false;
  const blocked = submitDisabled && !loading;
  const reason = blocked && submitDisabledReason ? submitDisabledReason : null;
  const withSidePanel = sidePanelLayout && sidePanel !== undefined;

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (submitDisabled || loading) return;
    onSubmit(event);
  };

  const form = (
    <form noValidate onSubmit={submit} className="flex min-w-0 flex-1 flex-col gap-4">
      {children}
      {reason && (
        <p id={reasonId} data-slot="form-dialog-reason" className="text-sm text-muted-foreground">
          {reason}
        </p>
      )}
      <DialogFooter>
        <DialogCancelButton loading={loading} onOpenChange={frame.onOpenChange} {...cancelAttributes}>
          {cancelLabel}
        </DialogCancelButton>
        <BusyButton
          type="submit"
          loading={loading}
          label={submitLabel}
          loadingLabel={loadingLabel}
          // Still focusable while blocked, so keyboard and screen-reader users can learn why.
          aria-disabled={blocked || undefined}
          aria-describedby={reason ? reasonId : undefined}
        />
      </DialogFooter>
    </form>
  );

  return (
    <KitDialogFrame {...frame} maxWidth={frame.maxWidth ?? (withSidePanel ? "768px" : undefined)}>
      {/* The form keeps its place in the tree when the side panel unfolds, so what was typed
          and the focus survive it. */}
      <div className={withSidePanel ? "flex flex-col gap-6 md:flex-row" : "contents"}>
        {form}
        {withSidePanel && (
          <aside data-slot="form-dialog-side-panel" className="md:w-72 md:shrink-0">
            {sidePanel}
          </aside>
        )}
      </div>
    </KitDialogFrame>
  );
}
