// Rows are memoised, so a list re-renders only the rows whose content changed (typing in a
// search field re-renders the page on every key). That holds only while the callbacks a row gets
// keep their identity; these hooks give such callbacks, each running the newest handler, so a
// row that skipped a render never acts on an old selection.
import { useCallback, useLayoutEffect, useMemo, useRef } from "react";

/** `of(id)` is the same function for the same id on every render and calls the newest `handler(id, ...)`. */
export function usePerItemCallback<A extends unknown[], R>(handler: (id: string, ...args: A) => R): (id: string) => (...args: A) => R {
  const latest = useRef(handler);
  useLayoutEffect(() => {
    latest.current = handler;
  });
  const made = useRef(new Map<string, (...args: A) => R>());
  return useCallback((id: string) => {
    let callback = made.current.get(id);
    if (!callback) {
      callback = (...args: A) => latest.current(id, ...args);
      made.current.set(id, callback);
    }
    return callback;
  }, []);
}

/**
 * The handlers with identities that last while the same names are given (a row's menu shows an
 * entry only for a handler it has), each calling the newest one.
 */
export function useStableHandlers<T extends object>(handlers: T): T {
  const given = handlers as Record<string, ((...args: unknown[]) => unknown) | undefined>;
  const latest = useRef(given);
  useLayoutEffect(() => {
    latest.current = given;
  });
  const names = Object.keys(given)
    .filter((name) => given[name] !== undefined)
    .sort()
    .join(" ");
  return useMemo(() => {
    const stable: Record<string, (...args: unknown[]) => unknown> = {};
    for (const name of names.split(" ").filter((entry) => entry !== "")) stable[name] = (...args: unknown[]) => latest.current[name]?.(...args);
    return stable as T;
  }, [names]);
}

/** Memo comparison of list items: every prop by identity, the selection by its fields. */
export function sameItemProps<P extends object>(previous: P, next: P): boolean {
  const before = previous as Record<string, unknown>;
  const after = next as Record<string, unknown>;
  const names = Object.keys(after);
  if (names.length !== Object.keys(before).length) return false;
  return names.every((name) => {
    if (name !== "selection") return Object.is(before[name], after[name]);
    const a = before[name] as { selected: boolean; disabled?: boolean; onChange: unknown } | undefined;
    const b = after[name] as typeof a;
    return a === b || (a !== undefined && b !== undefined && a.selected === b.selected && a.disabled === b.disabled && a.onChange === b.onChange);
  });
}
