import { useCallback, useEffect, useLayoutEffect, useRef } from "react";

export const MAIN_CONTENT_ID = "main-content";

/** Focuses the content region; answers whether it now has the focus. */
export function focusMainContent(): boolean {
  const main = document.getElementById(MAIN_CONTENT_ID);
  if (!main) return false;
  main.focus();
  return document.activeElement === main;
}

/**
 * The close-focus handler of the kit's dialogs (Radix `onCloseAutoFocus`). The opener is
 * remembered when the dialog opens; on close the focus goes back to it, or to the content region
 * when the opener has left the document meanwhile (a row deleted by the dialog, for example).
 */
export function useRestoreFocusOnClose(open: boolean, onClosed?: () => void): (event: Event) => void {
  const opener = useRef<HTMLElement | null>(null);
  const openRef = useRef(open);
  const mounted = useRef(true);
  openRef.current = open;

  // A layout effect runs before the dialog's focus scope moves the focus inside.
  useLayoutEffect(() => {
    if (!open) return;
    const active = document.activeElement;
    opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
  }, [open]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  return useCallback(
    (event: Event) => {
      if (openRef.current && mounted.current) {
        event.preventDefault();
        return;
      }
      const target = opener.current;
      opener.current = null;
      if (target && target.isConnected) {
        event.preventDefault();
        target.focus();
      } else if (focusMainContent()) {
        event.preventDefault();
      }
      onClosed?.();
    },
    [onClosed],
  );
}
