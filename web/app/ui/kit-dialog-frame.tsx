// What FormDialog and ConfirmDialog share: dismissal rules while busy or locked, focus return,
// the header with its icon tile, and the busy action button.
import type { HTMLAttributes, ReactNode } from "react";
import { Button, type ButtonProps } from "./button.tsx";
import { cn } from "./cn.ts";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "./dialog.tsx";
import { useRestoreFocusOnClose } from "./focus.ts";
import { IconTile, Spinner } from "./marks.tsx";

type DataAttributes = { [key: `data-${string}`]: string | undefined };
export type ExtraAttributes = HTMLAttributes<HTMLElement> & DataAttributes;

export interface KitDialogFrameProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  /** Politely announce the description whenever it changes. */
  descriptionLive?: boolean;
  /** Busy: every request to close is ignored. */
  loading?: boolean;
  /** Not modal, and Escape or an outside click does not close it (the onboarding tour). */
  dismissalLocked?: boolean;
  maxWidth?: string;
  contentAttributes?: ExtraAttributes;
  onClosed?: () => void;
  children: ReactNode;
}

export function KitDialogFrame({
  open,
  onOpenChange,
  icon,
  title,
  description,
  descriptionLive = false,
  loading = false,
  dismissalLocked = false,
  maxWidth,
  contentAttributes,
  onClosed,
  children,
}: KitDialogFrameProps) {
  const onCloseAutoFocus = useRestoreFocusOnClose(open, onClosed);
  // Busy dialogs ignore every request to close, so a half-done action is never abandoned.
  const requestOpenChange = (next: boolean) => {
    if (!next && loading) return;
    onOpenChange(next);
  };
  const holdOpen = (event: Event) => {
    if (loading || dismissalLocked) event.preventDefault();
  };
  return (
    <Dialog open={open} onOpenChange={requestOpenChange} modal={!dismissalLocked}>
      <DialogContent
        withOverlay={!dismissalLocked}
        onCloseAutoFocus={onCloseAutoFocus}
        onEscapeKeyDown={holdOpen}
        onInteractOutside={holdOpen}
        // Without a description the content is described by nothing (rather than a missing id).
        {...(description ? {} : { "aria-describedby": undefined })}
        {...contentAttributes}
        style={maxWidth ? { ...contentAttributes?.style, maxWidth } : contentAttributes?.style}
      >
        <DialogHeader className={cn(icon && "flex-row items-start gap-4")}>
          {icon && <IconTile hideBelowXs>{icon}</IconTile>}
          <div className="flex min-w-0 flex-col gap-1.5">
            <DialogTitle>{title}</DialogTitle>
            {description && (
              <DialogDescription aria-live={descriptionLive ? "polite" : undefined}>{description}</DialogDescription>
            )}
          </div>
        </DialogHeader>
        {children}
      </DialogContent>
    </Dialog>
  );
}

/** The outline cancel button of both dialogs; disabled while the dialog is busy. */
export function DialogCancelButton({
  loading,
  onOpenChange,
  ...props
}: ButtonProps & { loading: boolean; onOpenChange: (open: boolean) => void }) {
  return <Button variant="outline" size="lg" disabled={loading} onClick={() => onOpenChange(false)} {...props} />;
}

/** An action button that, while busy, is disabled, shows a spinner and announces politely. */
export function BusyButton({
  loading,
  label,
  loadingLabel,
  ...props
}: ButtonProps & { loading: boolean; label: ReactNode; loadingLabel?: ReactNode }) {
  return (
    <Button size="lg" aria-busy={loading || undefined} aria-live="polite" {...props} disabled={props.disabled || loading}>
      {loading && <Spinner className="size-4 text-current" />}
      {loading ? (loadingLabel ?? label) : label}
    </Button>
  );
}
