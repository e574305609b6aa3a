// The zoom hook of every window: applies the shared level to this web view, answers the zoom
// shortcuts, and follows zoom changes made in other windows through the storage event.
import { useEffect } from "react";
import { isMacPlatform } from "../core/platform.ts";
import { setWebviewZoom } from "./webview-zoom.ts";
import { ZOOM_STORAGE_KEY, useZoomStore } from "./zoom-store.ts";

export type ZoomAction = "in" | "out" | "reset";

/** The zoom action of a key press, or null for any other key. */
export function zoomShortcutOf(event: Pick<KeyboardEvent, "key" | "code" | "metaKey" | "ctrlKey" | "altKey">, mac = isMacPlatform): ZoomAction | null {
  const modifier = mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  if (!modifier || event.altKey) return null;
  if (event.key === "+" || event.key === "=") return "in";
  if (event.key === "-") return "out";
  if (event.key === "0" || event.code === "Digit0" || event.code === "Numpad0") return "reset";
  return null;
}

function runZoomAction(action: ZoomAction): void {
  const zoom = useZoomStore.getState();
  if (action === "in") zoom.zoomIn();
  else if (action === "out") zoom.zoomOut();
  else zoom.resetZoom();
}

export function useZoom(): void {
  const zoomLevel = useZoomStore((state) => state.zoomLevel);
  const applyRevision = useZoomStore((state) => state.applyRevision);

  useEffect(() => {
    let superseded = false;
    void setWebviewZoom(zoomLevel).then((applied) => {
      if (applied && !superseded) document.documentElement.style.setProperty("--app-zoom-factor", String(zoomLevel / 100));
    });
    return () => {
      superseded = true;
    };
  }, [zoomLevel, applyRevision]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = zoomShortcutOf(event);
      if (!action) return;
      event.preventDefault();
      event.stopPropagation();
      runZoomAction(action);
    };
    const onStorage = (event: StorageEvent) => {
      if (event.key === ZOOM_STORAGE_KEY || event.key === null) useZoomStore.getState().syncFromStorage();
    };
    document.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("storage", onStorage);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("storage", onStorage);
    };
  }, []);
}
