// The shared table of the pop-out relay's cases (popout-emit-cases.json): the host's own suite
// and the fake host's test both run it, so the two cannot drift.
import table from "./popout-emit-cases.json" with { type: "json" };

export interface PopoutEmitCase {
  /** The calling window. */
  window: string;
  args: Record<string, unknown>;
  /** The refusal; absent when the call is forwarded. */
  error?: string;
  /** What "main" receives when forwarded. */
  delivered?: { event: string; payload: unknown };
}

export function loadPopoutEmitCases(): PopoutEmitCase[] {
  return structuredClone(table.cases) as PopoutEmitCase[];
}
