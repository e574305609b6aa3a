import { useSyncExternalStore, type CSSProperties } from "react";
import { Toaster } from "sonner";

// The library draws its own parts (the close button) per theme; follow the root's "dark" class.
function subscribeToTheme(notify: () => void): () => void {
  const observer = new MutationObserver(notify);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  return () => observer.disconnect();
}
const readTheme = () => (document.documentElement.classList.contains("dark") ? "dark" : "light");

// The toast library's rich colours, taken from the theme tokens so both themes follow.
const mix = (token: string, percent: number) => `color-mix(in oklab, var(--color-${token}) ${percent}%, var(--color-popover))`;
const statusColours = (kind: string, token: string, text: string) => ({
  [`--${kind}-bg`]: mix(token, 14),
  [`--${kind}-border`]: `var(--color-${token})`,
  [`--${kind}-text`]: `var(--color-${text})`,
});

const TOKEN_STYLE = {
  "--normal-bg": "var(--color-popover)",
  "--normal-border": "var(--color-border)",
  "--normal-text": "var(--color-popover-foreground)",
  ...statusColours("success", "status-success", "status-success-foreground"),
  ...statusColours("error", "destructive", "destructive"),
  ...statusColours("warning", "status-warning", "status-warning-foreground"),
  ...statusColours("info", "primary", "primary"),
} as CSSProperties;

/**
 * The one toaster of the page. Everything not set here is the library's default: three toasts
 * visible at once, 4 s each unless the toast says otherwise, hovering pauses the countdown.
 * Toasts raised before it mounts are kept by the library and shown when it subscribes.
 */
export function AppToaster() {
  const theme = useSyncExternalStore(subscribeToTheme, readTheme, () => "light" as const);
  return <Toaster position="bottom-right" richColors closeButton theme={theme} style={TOKEN_STYLE} />;
}
