// The dashboard's binding to the shell's search.
import { useMemo } from "react";
import { DashboardPage, type DashboardSearchBinding } from "../../library/dashboard/index.ts";
import { isDesktopShell } from "../desktop/shell-flags.ts";
import { DashboardSearch } from "./search/dashboard-search.tsx";
import { useSearchHistoryStore, useSearchQueryStore } from "./search/search-stores.ts";
import { UploadsInProgressPanel } from "../../upload/uploads-in-progress-panel.tsx";

// The field and the panel read their own stores: made once, they are left alone by the
// dashboard's render on every key typed.
const FIELD = isDesktopShell ? null : <DashboardSearch historyContainerId="dashboard-search-history" className="w-full max-w-md" />;

/** The dashboard bound to the shell's shared query, its history and, in a browser, the header field. */
export function DashboardRoute() {
  const query = useSearchQueryStore((state) => state.query);
  const setQuery = useSearchQueryStore((state) => state.setQuery);
  const search: DashboardSearchBinding = {
    query,
    setQuery,
    clear: () => useSearchQueryStore.getState().clear(),
    record: (text) => useSearchHistoryStore.getState().record("dashboard-sessions", text),
    field: FIELD,
  };
  const uploads = useMemo(() => <UploadsInProgressPanel />, []);
  return <DashboardPage search={search} uploads={uploads} />;
}
