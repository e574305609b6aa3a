// One request at a time: starting one aborts the one before, and an aborted request's answers
// (its chunks too) never reach the screen.
import { useCallback, useEffect, useMemo, useRef } from "react";

export interface SingleRequest {
  /** Aborts the running request, then runs `task`; `live()` tells whether it is still the current one. */
  start(task: (signal: AbortSignal, live: () => boolean) => Promise<void>): void;
  abort(): void;
}

export function useSingleRequest(): SingleRequest {
  const current = useRef<AbortController | null>(null);
  const abort = useCallback(() => {
    current.current?.abort();
    current.current = null;
  }, []);
  const start = useCallback(
    (task: (signal: AbortSignal, live: () => boolean) => Promise<void>) => {
      abort();
      const controller = new AbortController();
      current.current = controller;
      void task(controller.signal, () => current.current === controller && !controller.signal.aborted);
    },
    [abort],
  );
  useEffect(() => abort, [abort]);
  return useMemo(() => ({ start, abort }), [start, abort]);
}
