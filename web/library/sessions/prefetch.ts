// What the library pages warm up: the details of the first five sessions of the page shown, and
// the next page of the list, so that "Next page" shows it at once. The warming waits until the
// page has painted and the main thread is idle, and takes the sessions one at a time, so its
// responses and cache writes stay off the frames of a page change; a page left before its turn
// came prefetches no more.
import { useEffect } from "react";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { useSessionStore } from "../../app/sessions/session-store.ts";
import { prefetchSession } from "../../session/data/session-prefetch.ts";

export const PREFETCH_COUNT = 5;

/** The longest a prefetch waits for an idle moment. */
export const PREFETCH_IDLE_TIMEOUT_MS = 2_000;

function whenIdle(run: () => void): () => void {
  if (typeof globalThis.requestIdleCallback === "function") {
    const handle = globalThis.requestIdleCallback(run, { timeout: PREFETCH_IDLE_TIMEOUT_MS });
    return () => globalThis.cancelIdleCallback(handle);
  }
  // WebKitGTK has no idle callbacks: after the next frame, once the tasks queued by then ran.
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => (timer = setTimeout(run, 0)));
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/** Prefetches the sessions one by one in idle time; the function returned stops what has not started. */
export function prefetchShownSessions(remoteIds: readonly string[]): () => void {
  const waiting = remoteIds.slice(0, PREFETCH_COUNT);
  let stopped = false;
  let cancel = () => {};
  const next = () => {
    const id = waiting.shift();
    if (id === undefined || stopped) return;
    cancel = whenIdle(() => {
      void prefetchSession(id).then(next);
    });
  };
  next();
  return () => {
    stopped = true;
    cancel();
  };
}

/** Warms up the first sessions of a shown page while it stays shown. */
export function usePrefetchShownSessions(sessions: readonly SessionSummary[]): void {
  const key = sessions
    .slice(0, PREFETCH_COUNT)
    .map((session) => session.remoteId ?? "")
    .join(" ");
  useEffect(() => prefetchShownSessions(key.split(" ").filter((id) => id !== "")), [key]);
}

/** Loads the page after the shown one in idle time, while the shown one stays shown. */
export function usePrefetchNextPage(page: number, lastPage: number | null, shown: boolean): void {
  const next = shown && lastPage !== null && page < lastPage ? page + 1 : null;
  useEffect(() => {
    if (next === null) return;
    return whenIdle(() => void useSessionStore.getState().fetchPage(next));
  }, [next]);
}
