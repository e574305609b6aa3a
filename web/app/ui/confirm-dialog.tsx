import type { ReactNode } from "react";
import type { ButtonVariant } from "./button.tsx";
import { DialogFooter } from "./dialog.tsx";
import { BusyButton, DialogCancelButton, KitDialogFrame, type ExtraAttributes, type KitDialogFrameProps } from "./kit-dialog-frame.tsx";

export interface ConfirmDialogProps extends Omit<KitDialogFrameProps, "children"> {
  /** An optional body below the description. */
  children?: ReactNode;
  confirmLabel?: ReactNode;
  /** null removes the cancel button. */
  cancelLabel?: ReactNode | null;
  /** Without it there is no confirm button. */
  onConfirm?: () => void;
  confirmDisabled?: boolean;
  loadingLabel?: ReactNode;
  confirmVariant?: ButtonVariant;
  confirmAttributes?: ExtraAttributes;
}

export function ConfirmDialog({
  children,
  confirmLabel = "Confirm",
  cancelLabel = "Cancel",
  onConfirm,
  confirmDisabled = false,
  loadingLabel,
  confirmVariant = "default",
  confirmAttributes,
  ...frame
}: ConfirmDialogProps) {
  const loading = frame.loading ?? false;
  const hasCancel = cancelLabel !== null;
  return (
    <KitDialogFrame {...frame}>
      {children}
      {(hasCancel || onConfirm) && (
        <DialogFooter>
          {hasCancel && (
            <DialogCancelButton loading={loading} onOpenChange={frame.onOpenChange}>
              {cancelLabel}
            </DialogCancelButton>
          )}
          {onConfirm && (
            <BusyButton
              variant={confirmVariant}
              loading={loading}
              label={confirmLabel}
              loadingLabel={loadingLabel}
              disabled={confirmDisabled}
              onClick={onConfirm}
              {...confirmAttributes}
            />
          )}
        </DialogFooter>
      )}
    </KitDialogFrame>
  );
}
