// Stand-in screens for routes whose pages land later. The dashboard one already hosts the header
// search in an ordinary browser and empties the shared query when it is left.
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { isDesktopShell } from "../desktop/shell-flags.ts";
import { DashboardSearch } from "./search/dashboard-search.tsx";
import { useSearchQueryStore } from "./search/search-stores.ts";

export function ScreenPlaceholder({ screen, children }: { screen: string; children?: React.ReactNode }) {
  return (
    <section data-testid="screen-placeholder" data-screen={screen} className="flex flex-col gap-6 p-8">
      {children}
      <h1 className="font-heading text-3xl">{screen}</h1>
      <p className="text-sm text-muted-foreground">This screen is not built yet.</p>
    </section>
  );
}

export function DashboardPlaceholder() {
  const { t } = useTranslation();
  useEffect(() => () => useSearchQueryStore.getState().clear(), []);
  return (
    <ScreenPlaceholder screen="DashboardPage">
      {!isDesktopShell && (
        <header className="flex items-center justify-between gap-4">
          <span className="text-lg font-semibold">{t("nav.dashboard")}</span>
          <DashboardSearch historyContainerId="dashboard-search-history" className="w-full max-w-md" />
        </header>
      )}
    </ScreenPlaceholder>
  );
}
