// A page of rows mounts fifty row menus at once, and the dropdown and tooltip machinery is most
// of a row's cost. Until its row wakes (the pointer moved over it, or the focus went into it) a
// row's menu is a plain button with the same name and popup semantics. A press, a focus or the
// pointer on that button wakes it too: a press opens the menu straight away, and a focus stays
// on the trigger that replaces it.
import { MoreHorizontalIcon } from "lucide-react";
import { useLayoutEffect, useRef, useState, type FocusEvent, type PointerEvent, type ReactNode, type RefObject } from "react";
import { Button } from "../../app/ui/index.ts";

/** What the real menu takes over from the button it replaces. */
export interface WokenMenu {
  /** The wake was a press: the menu mounts open. */
  defaultOpen: boolean;
  /** For the real trigger: the ref that takes back a focus, and the tab order the row gave. */
  trigger: { ref: RefObject<HTMLButtonElement | null>; tabIndex: number | undefined };
}

type Wake = "pointer" | "press" | "focus";

/** Radix opens its trigger on a primary press without Ctrl (a context click on macOS). */
const opensMenu = (event: PointerEvent) => event.button === 0 && !event.ctrlKey;

export function WakingMenu({ name, awake, children }: { name: string; awake: boolean; children: (woken: WokenMenu) => ReactNode }) {
  const [woken, setWoken] = useState<{ how: Wake; tabIndex: number } | null>(null);
  const ref = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (woken?.how === "focus") ref.current?.focus();
  }, [woken]);

  if (awake || woken !== null) return children({ defaultOpen: woken?.how === "press", trigger: { ref, tabIndex: woken?.tabIndex } });
  const wake = (how: Wake, element: HTMLButtonElement) => setWoken({ how, tabIndex: element.tabIndex });
  return (
    <Button
      type="button"
      variant="ghost"
      size="icon-sm"
      className="size-8"
      aria-label={name}
      aria-haspopup="menu"
      aria-expanded={false}
      data-state="closed"
      onPointerEnter={(event) => wake("pointer", event.currentTarget)}
      onPointerDown={(event) => {
        if (!opensMenu(event)) return;
        // As the real trigger does: the opened menu takes the focus, not the button.
        event.preventDefault();
        wake("press", event.currentTarget);
      }}
      onFocus={(event) => wake("focus", event.currentTarget)}
    >
      <MoreHorizontalIcon aria-hidden />
    </Button>
  );
}

/**
 * Whether the row has been under the pointer or held the focus, for its `WakingMenu`; give the
 * returned handlers to the row, `onFocus` wrapping the row's own. Rows sliding under a resting
 * pointer while the list scrolls do not wake.
 */
export function useRowWake<E extends HTMLElement>(onFocus: (event: FocusEvent<E>) => void) {
  const [awake, setAwake] = useState(false);
  const onPointerMove = awake
    ? undefined
    : (event: PointerEvent<E>) => {
        if (!event.currentTarget.closest("[data-scrolling]")) setAwake(true);
      };
  return {
    awake,
    onPointerMove,
    onFocus: (event: FocusEvent<E>) => {
      onFocus(event);
      setAwake(true);
    },
  };
}
