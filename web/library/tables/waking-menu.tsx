// A page of rows mounts fifty row menus at once, and the dropdown and tooltip machinery is most
// of a row's cost. Until its row wakes (the pointer moved over it, or the focus went into it) a
// row's menu is a plain button with the same name and popup semantics. A press, a focus or the
// pointer on that button wakes it too (not while the list scrolls the button under a still
// pointer: that would mount a menu for every row passing by): a press opens the menu straight
// away, and a focus stays on the trigger that replaces it. A row can be given another item (recycled-keys.ts): what it
// holds about its item (woken, and the real menu with its open state) is held for that item's id.
import { MoreHorizontalIcon } from "lucide-react";
import { Fragment, useLayoutEffect, useRef, useState, type FocusEvent, type PointerEvent, type ReactNode, type RefObject } from "react";
import { Button } from "../../app/ui/index.ts";

/** What the real menu takes over from the button it replaces. */
export interface WokenMenu {
  /** The wake was a press: the menu mounts open. */
  defaultOpen: boolean;
  /** For the real trigger: the ref that takes back a focus, and the tab order the row gave. */
  trigger: { ref: RefObject<HTMLButtonElement | null>; tabIndex: number | undefined };
}

type Wake = "pointer" | "press" | "focus";

// Made once, so rows drawn again leave it be.
const MORE_ICON = <MoreHorizontalIcon aria-hidden />;

/** Radix opens its trigger on a primary press without Ctrl (a context click on macOS). */
const opensMenu = (event: PointerEvent) => event.button === 0 && !event.ctrlKey;

export function WakingMenu({ item, name, awake, children }: { item: string; name: string; awake: boolean; children: (woken: WokenMenu) => ReactNode }) {
  const [wokenFor, setWoken] = useState<{ item: string; how: Wake; tabIndex: number } | null>(null);
  const woken = wokenFor?.item === item ? wokenFor : null;
  const ref = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (woken?.how === "focus") ref.current?.focus();
  }, [woken]);

  if (awake || woken !== null) return <Fragment key={item}>{children({ defaultOpen: woken?.how === "press", trigger: { ref, tabIndex: woken?.tabIndex } })}</Fragment>;
  const wake = (how: Wake, element: HTMLButtonElement) => setWoken({ item, how, tabIndex: element.tabIndex });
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
      onPointerEnter={(event) => {
        if (!event.currentTarget.closest("[data-scrolling]")) wake("pointer", event.currentTarget);
      }}
      onPointerDown={(event) => {
        if (!opensMenu(event)) return;
        // As the real trigger does: the opened menu takes the focus, not the button.
        event.preventDefault();
        wake("press", event.currentTarget);
      }}
      onFocus={(event) => wake("focus", event.currentTarget)}
    >
      {MORE_ICON}
    </Button>
  );
}

/**
 * Whether the row has been under the pointer or held the focus, for its `WakingMenu`; give the
 * returned handlers to the row, `onFocus` wrapping the row's own. Rows sliding under a resting
 * pointer while the list scrolls do not wake.
 */
export function useRowWake<E extends HTMLElement>(item: string, onFocus: (event: FocusEvent<E>) => void) {
  const [awakeFor, setAwakeFor] = useState<string | null>(null);
  const awake = awakeFor === item;
  const onPointerMove = awake
    ? undefined
    : (event: PointerEvent<E>) => {
        if (!event.currentTarget.closest("[data-scrolling]")) setAwakeFor(item);
      };
  return {
    awake,
    onPointerMove,
    onFocus: (event: FocusEvent<E>) => {
      onFocus(event);
      setAwakeFor(item);
    },
  };
}
