// The dashboard's binding to the shell's search.
import { DashboardPage, type DashboardSearchBinding } from "../../library/dashboard/index.ts";
import { isDesktopShell } from "../desktop/shell-flags.ts";
import { DashboardSearch } from "./search/dashboard-search.tsx";
import { useSearchHistoryStore, useSearchQueryStore } from "./search/search-stores.ts";
import { UploadsInProgressPanel } from "../../upload/uploads-in-progress-panel.tsx";

/** The dashboard bound to the shell's shared query, its history and, in a browser, the header field. */
export function DashboardRoute() {
  const query = useSearchQueryStore((state) => state.query);
  const setQuery = useSearchQueryStore((state) => state.setQuery);
  const search: DashboardSearchBinding = {
    query,
    setQuery,
    clear: () => useSearchQueryStore.getState().clear(),
    record: (text) => useSearchHistoryStore.getState().record("dashboard-sessions", text),
    field: isDesktopShell ? null : <DashboardSearch historyContainerId="dashboard-search-history" className="w-full max-w-md" />,
  };
  return <DashboardPage search={search} uploads={<UploadsInProgressPanel />} />;
}
