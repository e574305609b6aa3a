import { useSyncExternalStore } from "react";

// The browser's flag is re-read on focus and on becoming visible as well: some web views miss
// "online"/"offline" events while a window is in the background.
function subscribe(notify: () => void): () => void {
  const onVisibility = () => {
    if (document.visibilityState === "visible") notify();
  };
  window.addEventListener("online", notify);
  window.addEventListener("offline", notify);
  window.addEventListener("focus", notify);
  document.addEventListener("visibilitychange", onVisibility);
  return () => {
    window.removeEventListener("online", notify);
    window.removeEventListener("offline", notify);
    window.removeEventListener("focus", notify);
    document.removeEventListener("visibilitychange", onVisibility);
  };
}

const readOnline = () => navigator.onLine;

/** True while the browser reports a network connection; re-renders when that changes. */
export function useOnlineStatus(): boolean {
  return useSyncExternalStore(subscribe, readOnline, () => true);
}
