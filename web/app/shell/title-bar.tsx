// The desktop host's own title bar over signed-in screens: history buttons and menu, the header
// search on the dashboard or the screen's title elsewhere, and window buttons on undecorated
// windows. Everything but the controls is a drag region.
import { useLocation, useRouter, type RouterHistory } from "@tanstack/react-router";
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { isMacPlatform } from "../core/platform.ts";
import { cn } from "../ui/cn.ts";
import { HistoryButtons } from "./history-buttons.tsx";
import { canGoForward, useNavigationHistoryStore } from "./navigation-history.ts";
import { routeTitle } from "./route-titles.ts";
import { DashboardSearch } from "./search/dashboard-search.tsx";
import { DRAG_REGION, useWindowChrome, WindowControlButtons } from "./window-chrome.tsx";

type AppRouter = ReturnType<typeof useRouter>;
type HistoryChange = Parameters<Parameters<RouterHistory["subscribe"]>[0]>[0];
const historyIndex = (router: AppRouter): number => router.history.location.state.__TSR_index ?? 0;

/** Mirrors the router's history into the store while the title bar is mounted. */
function useHistoryMirror(router: AppRouter): void {
  useEffect(() => {
    const store = useNavigationHistoryStore.getState();
    store.reset();
    store.record(router.history.location.pathname, historyIndex(router), "PUSH");
    return router.history.subscribe(({ location, action }: HistoryChange) => {
      useNavigationHistoryStore.getState().record(location.pathname, location.state.__TSR_index ?? 0, action.type);
    });
  }, [router]);
}

export function TitleBar() {
  const { t } = useTranslation();
  const router = useRouter();
  const pathname = useLocation({ select: (location) => location.pathname });
  const { entries, currentIndex } = useNavigationHistoryStore();
  const forward = useNavigationHistoryStore(canGoForward);
  const { showWindowControls, isMaximized } = useWindowChrome();
  useHistoryMirror(router);

  const jump = (index: number) => {
    const entry = entries[index];
    if (!entry) return;
    const steps = entry.routerIndex - historyIndex(router);
    if (steps !== 0) router.history.go(steps);
  };

  const macInset = isMacPlatform && !showWindowControls;
  return (
    <header
      role="banner"
      aria-label={t("titleBar.label")}
      data-slot="title-bar"
      className={cn(
        "relative z-30 flex h-12 shrink-0 items-center gap-2 border-b border-border bg-card select-none",
        macInset ? "pl-[max(5rem,calc(80px/var(--app-zoom-factor,1)))]" : "pl-2",
        showWindowControls ? "pr-0" : "pr-2",
      )}
      {...DRAG_REGION}
    >
      <HistoryButtons
        canGoBack={historyIndex(router) !== 0}
        canGoForward={forward}
        entries={entries.map((entry) => ({ label: routeTitle(t, entry.pathname) }))}
        currentIndex={currentIndex}
        onBack={() => router.history.back()}
        onForward={() => router.history.forward()}
        onJump={jump}
      />
      <div className="flex min-w-0 flex-1 items-center justify-center" {...DRAG_REGION}>
        {pathname === "/dashboard" ? (
          <DashboardSearch historyContainerId="title-bar-search-history" className="w-full max-w-md" inputClassName="h-9 text-sm" />
        ) : (
          <span className="truncate text-sm font-semibold" {...DRAG_REGION}>
            {routeTitle(t, pathname)}
          </span>
        )}
      </div>
      {showWindowControls ? <WindowControlButtons isMaximized={isMaximized} /> : <div className="w-[6.5rem]" aria-hidden />}
    </header>
  );
}
