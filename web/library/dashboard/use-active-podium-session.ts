// The instructor's active podium recording, polled while the dashboard is shown and visible.
import { useCallback, useEffect, useRef, useState } from "react";
import { getActivePodiumSession, type ActivePodiumSession } from "../../podium/api/index.ts";

export const ACTIVE_PODIUM_POLL_MS = 30_000;

const visible = () => document.visibilityState === "visible";

export function useActivePodiumSession(enabled: boolean, fetchActive: () => Promise<ActivePodiumSession | null> = getActivePodiumSession) {
  const [activePodiumSession, setActivePodiumSession] = useState<ActivePodiumSession | null>(null);
  const stopped = useRef<string | null>(null);
  const fetcher = useRef(fetchActive);
  fetcher.current = fetchActive;

  useEffect(() => {
    setActivePodiumSession(null);
    if (!enabled) return;
    let live = true;
    // Polls overlap (timer and visibility); each carries a number so an older answer that
    // arrives after a newer one is dropped instead of bringing back a stale banner.
    let issued = 0;
    let newestApplied = 0;
    const poll = async () => {
      if (!visible()) return;
      const sequence = ++issued;
      try {
        const answer = await fetcher.current();
        if (!live || sequence < newestApplied) return;
        newestApplied = sequence;
        if (answer && answer.sessionId === stopped.current) return;
        setActivePodiumSession(answer);
      } catch {
        // A failed poll keeps what is shown; users without podium access answer 403 here.
      }
    };
    void poll();
    const timer = setInterval(() => void poll(), ACTIVE_PODIUM_POLL_MS);
    const onVisibility = () => {
      if (visible()) void poll();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      live = false;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [enabled]);

  const markPodiumSessionStopped = useCallback((sessionId: string) => {
    stopped.current = sessionId;
    setActivePodiumSession(null);
  }, []);

  return { activePodiumSession, markPodiumSessionStopped };
}
