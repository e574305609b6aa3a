// Keyboard movement through library rows and cards: the row is one tab stop; Right arrow enters
// it (its buttons and boxes become reachable and the first takes focus), Escape or Left arrow
// leaves it again. Header rows enter with Enter or Tab instead.
import { useCallback, useLayoutEffect, useRef, type FocusEvent, type KeyboardEvent } from "react";

const CONTROLS = "button, a[href], input, select, textarea, [role='checkbox'], [tabindex]:not([data-row-keys])";

function controlsOf(row: HTMLElement): HTMLElement[] {
  return [...row.querySelectorAll<HTMLElement>(CONTROLS)].filter((element) => !element.hasAttribute("disabled"));
}

// Rows run this after every render: a control already in its place is left untouched, as
// setting the attribute again would still count as a change of the page.
function setReachable(row: HTMLElement, reachable: boolean): void {
  const tabIndex = reachable ? 0 : -1;
  for (const control of row.querySelectorAll<HTMLElement>(CONTROLS)) if (control.tabIndex !== tabIndex || !control.hasAttribute("tabindex")) control.tabIndex = tabIndex;
}

export interface RowKeyboardOptions {
  onOpen?: () => void;
  onToggle?: () => void;
  /** Header rows: Enter or Tab enters, and only Escape leaves. */
  header?: boolean;
}

export function useRowKeyboard<E extends HTMLElement>({ onOpen, onToggle, header = false }: RowKeyboardOptions = {}) {
  const ref = useRef<E | null>(null);
  const entered = useRef(false);

  // Controls rendered later (a menu trigger after a re-render) must follow the row's state too.
  useLayoutEffect(() => {
    if (ref.current) setReachable(ref.current, entered.current);
  });

  const leave = useCallback(() => {
    const row = ref.current;
    if (!row) return;
    entered.current = false;
    setReachable(row, false);
    row.focus();
  }, []);

  const onKeyDown = useCallback(
    (event: KeyboardEvent<E>) => {
      const row = ref.current;
      if (!row) return;
      if (event.target === row) {
        const enters = header ? event.key === "Enter" || (event.key === "Tab" && !event.shiftKey) : event.key === "ArrowRight";
        if (enters) {
          const first = controlsOf(row)[0];
          if (!first) return;
          event.preventDefault();
          entered.current = true;
          setReachable(row, true);
          first.focus();
        } else if (!header && event.key === "Enter" && onOpen) {
          event.preventDefault();
          onOpen();
        } else if (!header && event.key === " " && onToggle) {
          event.preventDefault();
          onToggle();
        }
        return;
      }
      if (event.key === "Escape" || (!header && event.key === "ArrowLeft")) {
        event.preventDefault();
        event.stopPropagation();
        leave();
      }
    },
    [header, leave, onOpen, onToggle],
  );

  const onFocus = useCallback((event: FocusEvent<E>) => {
    if (event.target !== ref.current) return;
    entered.current = false;
    setReachable(ref.current, false);
  }, []);

  const onBlur = useCallback((event: FocusEvent<E>) => {
    const row = ref.current;
    if (!row || row.contains(event.relatedTarget as Node | null)) return;
    entered.current = false;
    setReachable(row, false);
  }, []);

  return { ref, tabIndex: 0, onKeyDown, onFocus, onBlur, "data-row-keys": "" } as const;
}
