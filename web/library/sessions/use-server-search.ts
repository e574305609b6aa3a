// The session search of a library list: the query runs on the server once it has rested, from
// page 1 and with the list's server sort; an empty query clears the search. Both the dashboard
// and the sessions page search this way.
import { useEffect, useState } from "react";
import { useSessionStore, type SearchSort } from "../../app/sessions/session-store.ts";
import { useDebouncedValue } from "../../app/ui/index.ts";
import { SEARCH_DEBOUNCE_MS } from "./search-view.ts";

export interface ServerSearch {
  /** The page of search results shown. */
  page: number;
  /** Back to page 1 without searching again (a new page size reloads the search itself). */
  resetPage: () => void;
  /** Shows another page of the current search. */
  goToPage: (page: number) => void;
}

export function useServerSearch(query: string, sort: SearchSort | null): ServerSearch {
  const [page, setPage] = useState(1);
  const debounced = useDebouncedValue(query, SEARCH_DEBOUNCE_MS);
  // The sort's fields, not the object: callers build a new one on every render.
  const orderBy = sort?.orderBy;
  const order = sort?.order;
  useEffect(() => {
    setPage(1);
    if (debounced.trim() === "") {
      useSessionStore.getState().clearSearch();
      return;
    }
    void useSessionStore.getState().searchSessions(debounced, 1, orderBy && order ? { orderBy, order } : null);
  }, [debounced, orderBy, order]);

  return {
    page,
    resetPage: () => setPage(1),
    goToPage: (next) => {
      setPage(next);
      void useSessionStore.getState().searchSessions(debounced, next, orderBy && order ? { orderBy, order } : null);
    },
  };
}
