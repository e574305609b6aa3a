// Column sorting shared by every library list: the three-step cycle of a header, its tooltip, and
// the client sort of a list that is already in memory.

export type SortDirection = "asc" | "desc" | null;

export interface SortState {
  key: string;
  direction: SortDirection;
}

export const UNSORTED: SortState = { key: "", direction: null };

/** Ascending, then descending, then unsorted; another column starts ascending. */
export function nextSort(current: SortState, key: string): SortState {
  if (current.key !== key || current.direction === null) return { key, direction: "asc" };
  if (current.direction === "asc") return { key, direction: "desc" };
  return UNSORTED;
}

export function directionOf(sort: SortState, key: string): SortDirection {
  return sort.key === key ? sort.direction : null;
}

/** What the next click does, in words ("Sort by Name", "Sort Name descending", "Clear Name sort"). */
export function sortTooltip(column: string, direction: SortDirection): string {
  if (direction === "asc") return `Sort ${column} descending`;
  if (direction === "desc") return `Clear ${column} sort`;
  return `Sort by ${column}`;
}

export type SortValue = string | number | null | undefined;

/** A value that cannot be compared (missing, NaN) counts as absent, so it never scatters the order. */
function comparable(value: SortValue): string | number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === "number" && Number.isNaN(value)) return null;
  return value;
}

/**
 * A sorted copy: texts by locale, numbers by difference, reversed for "desc"; absent values last
 * in both directions; equal values keep their order. Unsorted gives the list as it came.
 */
export function clientSort<T>(items: readonly T[], sort: SortState, valueOf: (item: T, key: string) => SortValue): T[] {
  if (sort.direction === null || sort.key === "") return [...items];
  const factor = sort.direction === "desc" ? -1 : 1;
  const keyed = items.map((item, index) => ({ item, index, value: comparable(valueOf(item, sort.key)) }));
  keyed.sort((a, b) => {
    if (a.value === null || b.value === null) {
      if (a.value === b.value) return a.index - b.index;
      return a.value === null ? 1 : -1;
    }
    const order =
      typeof a.value === "string" && typeof b.value === "string"
        ? a.value.localeCompare(b.value)
        : Number(a.value) - Number(b.value);
    // A mixed pair (text against number) gives NaN; treat it as a tie.
    const step = Number.isNaN(order) ? 0 : order * factor;
    return step !== 0 ? step : a.index - b.index;
  });
  return keyed.map((entry) => entry.item);
}

/** Milliseconds of a date text, or null when it does not parse. */
export function timeOf(text: string | null | undefined): number | null {
  if (text === null || text === undefined || text === "") return null;
  const time = Date.parse(text);
  return Number.isNaN(time) ? null : time;
}
