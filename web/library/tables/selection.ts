// A list's selection: a set of ids that lasts as long as its screen.
import { useCallback, useMemo, useState } from "react";

export interface Selection {
  ids: ReadonlySet<string>;
  has: (id: string) => boolean;
  set: (id: string, selected: boolean) => void;
  replace: (ids: Iterable<string>) => void;
  clear: () => void;
  /** Drops the ids that are no longer listed. */
  keepOnly: (listed: Iterable<string>) => void;
}

export function useSelection(): Selection {
  const [ids, setIds] = useState<ReadonlySet<string>>(() => new Set());
  const set = useCallback((id: string, selected: boolean) => {
    setIds((current) => {
      if (current.has(id) === selected) return current;
      const next = new Set(current);
      if (selected) next.add(id);
      else next.delete(id);
      return next;
    });
  }, []);
  const replace = useCallback((next: Iterable<string>) => setIds(new Set(next)), []);
  const clear = useCallback(() => setIds((current) => (current.size === 0 ? current : new Set())), []);
  const keepOnly = useCallback((listed: Iterable<string>) => {
    const wanted = new Set(listed);
    setIds((current) => ([...current].every((id) => wanted.has(id)) ? current : new Set([...current].filter((id) => wanted.has(id)))));
  }, []);
  return useMemo(() => ({ ids, has: (id: string) => ids.has(id), set, replace, clear, keepOnly }), [ids, set, replace, clear, keepOnly]);
}
