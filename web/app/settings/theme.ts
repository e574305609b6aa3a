// The colour theme: stored as the plain value under "vt-theme", shown as the "dark" class on the
// root element. The document applies the stored value before the interface starts.
import { readLocal, writeLocal } from "../services/safe-storage.ts";

export const THEME_KEY = "vt-theme";
export const THEME_CHOICES = ["light", "dark", "system"] as const;
export type ThemeChoice = (typeof THEME_CHOICES)[number];
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

export function readStoredTheme(): ThemeChoice {
  const stored = readLocal(THEME_KEY);
  return (THEME_CHOICES as readonly (string | null)[]).includes(stored) ? (stored as ThemeChoice) : "system";
}

export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_SCHEME_QUERY).matches;
}

/** Shows the choice on the root element (no write). */
export function showTheme(choice: ThemeChoice, root: HTMLElement = document.documentElement): void {
  root.classList.toggle("dark", choice === "dark" || (choice === "system" && systemPrefersDark()));
}

export function applyTheme(choice: ThemeChoice, root: HTMLElement = document.documentElement): void {
  writeLocal(THEME_KEY, choice);
  showTheme(choice, root);
}
