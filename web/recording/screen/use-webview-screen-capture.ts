// One browser capture engine for the page's lifetime, using the page's latest system-audio
// callbacks; disposed at unmount, and made anew when the page mounts again.
import { useEffect, useRef, useState } from "react";
import { WebviewScreenCapture, type WebviewCaptureCallbacks } from "./webview-screen-capture.ts";

export function useWebviewScreenCapture(callbacks: WebviewCaptureCallbacks, enabled = true): WebviewScreenCapture | null {
  const latest = useRef(callbacks);
  latest.current = callbacks;
  const [engine, setEngine] = useState<WebviewScreenCapture | null>(null);
  useEffect(() => {
    if (!enabled) return;
    const made = new WebviewScreenCapture(() => latest.current);
    setEngine(made);
    return () => {
      made.dispose();
      setEngine(null);
    };
  }, [enabled]);
  return engine;
}
