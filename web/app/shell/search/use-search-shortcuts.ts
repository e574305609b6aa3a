// "/" and Mod+K move the focus to a search field; "/" is left alone while a text field has focus
// so it can still be typed, Mod+K is not.
import { useEffect, type RefObject } from "react";
import { isMacPlatform } from "../../core/platform.ts";
import { isTextField } from "../keyboard.ts";
import { useOnboardingStore } from "../../stores/onboarding-store.ts";

export function useSearchShortcuts(input: RefObject<HTMLInputElement | null>, enabled: boolean): void {
  const running = useOnboardingStore((state) => state.running);
  useEffect(() => {
    if (!enabled || running) return;
    const onKey = (event: KeyboardEvent) => {
      const mod = isMacPlatform ? event.metaKey : event.ctrlKey;
      const isModK = mod && !event.altKey && event.key.toLowerCase() === "k";
      const isSlash = event.key === "/" && !event.ctrlKey && !event.metaKey && !event.altKey && !isTextField(event.target);
      if (!isModK && !isSlash) return;
      event.preventDefault();
      input.current?.focus();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [enabled, running, input]);
}
