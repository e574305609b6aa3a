// The dashboard's three selections, one kind at a time: choosing in one list empties the others,
// and while one list has a choice the others' boxes are off.
import { useCallback, useMemo, useState } from "react";

export type SelectionKind = "sessions" | "folders" | "shared";
export type SelectionSets = Readonly<Record<SelectionKind, ReadonlySet<string>>>;

const NONE: ReadonlySet<string> = new Set();
export const EMPTY_SELECTION: SelectionSets = { sessions: NONE, folders: NONE, shared: NONE };

export function checkItem(sets: SelectionSets, kind: SelectionKind, id: string, on: boolean): SelectionSets {
  if (!on) {
    if (!sets[kind].has(id)) return sets;
    const next = new Set(sets[kind]);
    next.delete(id);
    return { ...sets, [kind]: next };
  }
  return { ...EMPTY_SELECTION, [kind]: new Set([...sets[kind], id]) };
}

export function selectAllOf(sets: SelectionSets, kind: SelectionKind, ids: Iterable<string>, on: boolean): SelectionSets {
  return on ? { ...EMPTY_SELECTION, [kind]: new Set(ids) } : { ...sets, [kind]: NONE };
}

/** The boxes of `kind` are off while another list has a choice. */
export const isKindDisabled = (sets: SelectionSets, kind: SelectionKind): boolean => (Object.keys(sets) as SelectionKind[]).some((other) => other !== kind && sets[other].size > 0);

export const selectedCount = (sets: SelectionSets): number => sets.sessions.size + sets.folders.size + sets.shared.size;

/** What the toolbar's Rename renames: the first session, else own folder, else shared folder. */
export function renameTarget(sets: SelectionSets): { kind: SelectionKind; id: string } | null {
  if (selectedCount(sets) !== 1) return null;
  for (const kind of ["sessions", "folders", "shared"] as const) {
    const first = sets[kind].values().next();
    if (!first.done) return { kind, id: first.value };
  }
  return null;
}

/** Drops ids that are no longer listed (a refresh removed them). */
export function keepListed(sets: SelectionSets, listed: Readonly<Record<SelectionKind, ReadonlySet<string>>>): SelectionSets {
  let changed = false;
  const next = { ...sets };
  for (const kind of ["sessions", "folders", "shared"] as const) {
    if ([...sets[kind]].some((id) => !listed[kind].has(id))) {
      next[kind] = new Set([...sets[kind]].filter((id) => listed[kind].has(id)));
      changed = true;
    }
  }
  return changed ? next : sets;
}

export function useDashboardSelection() {
  const [sets, setSets] = useState<SelectionSets>(EMPTY_SELECTION);
  const check = useCallback((kind: SelectionKind, id: string, on: boolean) => setSets((current) => checkItem(current, kind, id, on)), []);
  const selectAll = useCallback((kind: SelectionKind, ids: Iterable<string>, on: boolean) => setSets((current) => selectAllOf(current, kind, ids, on)), []);
  const clear = useCallback(() => setSets(EMPTY_SELECTION), []);
  const clearKind = useCallback((kind: SelectionKind) => setSets((current) => (current[kind].size === 0 ? current : { ...current, [kind]: NONE })), []);
  const drop = useCallback((kind: SelectionKind, ids: Iterable<string>) => {
    const gone = new Set(ids);
    setSets((current) => ([...current[kind]].some((id) => gone.has(id)) ? { ...current, [kind]: new Set([...current[kind]].filter((id) => !gone.has(id))) } : current));
  }, []);
  const keep = useCallback((listed: Readonly<Record<SelectionKind, ReadonlySet<string>>>) => setSets((current) => keepListed(current, listed)), []);
  return useMemo(() => ({ sets, check, selectAll, clear, clearKind, drop, keep }), [sets, check, selectAll, clear, clearKind, drop, keep]);
}
