// The signed-in layout's keys: G then H, R, A or S within a second, and Escape for the settings
// dialog. Off while the tour runs; none but Escape fires while a text field has the focus.
import { useEffect, useRef } from "react";
import { isTextField } from "./keyboard.ts";
import { useOnboardingStore } from "../stores/onboarding-store.ts";

export const SEQUENCE_WINDOW_MS = 1_000;

export interface LayoutShortcuts {
  home(): void;
  record?: () => void;
  archive?: () => void;
  settings(): void;
  escape(): void;
}

export function useLayoutShortcuts(actions: LayoutShortcuts): void {
  const running = useOnboardingStore((state) => state.running);
  const current = useRef(actions);
  current.current = actions;

  useEffect(() => {
    if (running) return;
    let gPressedAt: number | null = null;
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.key === "Escape") {
        current.current.escape();
        return;
      }
      if (isTextField(event.target)) return;
      const key = event.key.toLowerCase();
      const inSequence = gPressedAt !== null && event.timeStamp - gPressedAt <= SEQUENCE_WINDOW_MS;
      gPressedAt = null;
      if (!inSequence) {
        if (key === "g") gPressedAt = event.timeStamp;
        return;
      }
      const action = { h: current.current.home, r: current.current.record, a: current.current.archive, s: current.current.settings }[key];
      if (!action) return;
      event.preventDefault();
      action();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [running]);
}
