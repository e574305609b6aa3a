// Keys for the rows of a list whose items come and go in pages. An item keeps its key while it
// stays listed; an item newly listed takes the key an item that left gave up, so React updates
// that row's elements in place instead of removing fifty rows and building fifty new ones when
// the page turns. Rows hold state about their item (see waking-menu.tsx) by the item's id, so a
// row taken over by another item starts afresh.
import { useMemo, useRef } from "react";

/** Each id's key: the key it had, else one left by an id no longer listed, else a new one. */
export function recycleKeys(previous: ReadonlyMap<string, string>, ids: readonly string[], newKey: () => string): Map<string, string> {
  const listed = new Set(ids);
  const free: string[] = [];
  for (const [id, key] of previous) if (!listed.has(id)) free.push(key);
  free.reverse();
  const keys = new Map<string, string>();
  for (const id of ids) keys.set(id, previous.get(id) ?? free.pop() ?? newKey());
  return keys;
}

/** The rows' keys for the items listed now, by item id. */
export function useRecycledKeys(ids: readonly string[]): ReadonlyMap<string, string> {
  const held = useRef({ keys: new Map<string, string>() as ReadonlyMap<string, string>, made: 0 });
  const joined = ids.join("\n");
  return useMemo(() => {
    const state = held.current;
    state.keys = recycleKeys(state.keys, joined === "" ? [] : joined.split("\n"), () => `row-${(state.made += 1)}`);
    return state.keys;
  }, [joined]);
}
