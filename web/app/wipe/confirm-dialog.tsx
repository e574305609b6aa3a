// A small confirmation dialog for the sign-out guard.
// TODO(ui-kit): swap for the UI kit's ConfirmDialog (app/ui/) once it lands; the props map 1:1.
import { useEffect, useId, useRef, type ReactNode } from "react";

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  description: string;
  confirmLabel: string;
  cancelLabel: string;
  /** While true the confirm button is busy and the dialog cannot be closed. */
  loading?: boolean;
  onConfirm(): void;
  onOpenChange(open: boolean): void;
  children?: ReactNode;
}

export function ConfirmDialog(props: ConfirmDialogProps) {
  const { open, title, description, confirmLabel, cancelLabel, loading = false, onConfirm, onOpenChange, children } = props;
  const titleId = useId();
  const descriptionId = useId();
  const cancelRef = useRef<HTMLButtonElement>(null);

  // Focus goes into the dialog when it opens and back to the opener when it closes.
  useEffect(() => {
    if (!open) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    cancelRef.current?.focus();
    return () => {
      const target = opener?.isConnected ? opener : document.getElementById("main-content");
      target?.focus();
    };
  }, [open]);

  if (!open) return null;
  const close = () => {
    if (!loading) onOpenChange(false);
  };
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40" onClick={close}>
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={descriptionId}
        data-slot="confirm-dialog"
        className="w-full max-w-md rounded-lg bg-white p-6 text-neutral-900 shadow-xl"
        onClick={(event) => event.stopPropagation()}
        onKeyDown={(event) => {
          if (event.key === "Escape") close();
        }}
      >
        <h2 id={titleId} className="text-lg font-semibold">
          {title}
        </h2>
        <p id={descriptionId} className="mt-2 text-sm text-neutral-600">
          {description}
        </p>
        {children}
        <div className="mt-6 flex justify-end gap-2">
          <button ref={cancelRef} type="button" disabled={loading} onClick={close} className="rounded-md border px-3 py-1.5 text-sm">
            {cancelLabel}
          </button>
          <button type="button" aria-busy={loading} onClick={onConfirm} className="rounded-md bg-neutral-900 px-3 py-1.5 text-sm text-white">
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
