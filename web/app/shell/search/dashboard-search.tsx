// The dashboard's search field bound to the shared query and the "dashboard-sessions" history.
import { useRef } from "react";
import { SearchField } from "./search-field.tsx";
import { useSearchHistoryStore, useSearchQueryStore } from "./search-stores.ts";
import { useSearchShortcuts } from "./use-search-shortcuts.ts";

const SCREEN = "dashboard-sessions";
const NO_HISTORY: string[] = [];

export function DashboardSearch({ historyContainerId, className, inputClassName }: { historyContainerId: string; className?: string; inputClassName?: string }) {
  const input = useRef<HTMLInputElement | null>(null);
  const query = useSearchQueryStore((state) => state.query);
  const setQuery = useSearchQueryStore((state) => state.setQuery);
  const history = useSearchHistoryStore((state) => state.history[SCREEN] ?? NO_HISTORY);
  const remove = useSearchHistoryStore((state) => state.remove);
  useSearchShortcuts(input, true);
  return (
    <SearchField
      ref={input}
      query={query}
      onQueryChange={setQuery}
      searchHistory={history}
      onRemoveSearch={(text) => remove(SCREEN, text)}
      historyContainerId={historyContainerId}
      className={className}
      inputClassName={inputClassName}
    />
  );
}
