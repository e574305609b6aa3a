// The root of every window: restores the stored sign-in, runs the start-up hooks and shows only
// the loading screen until the sign-in is known, so no guard runs against a half-restored state.
import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "@tanstack/react-router";
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { useAuthStore } from "../auth/auth-store.ts";
import { useDataOwnerGuard } from "../auth/data-owner.ts";
import { AppToaster, ErrorBoundary, LiveAnnouncer } from "../feedback/index.ts";
import "../ui/kit.css";
import { TooltipProvider } from "../ui/tooltip.tsx";
import { UpdateBanner, useRecordingActivityMirror } from "../updater/index.ts";
import { queryClient } from "./query-client.ts";
import { router } from "./router.tsx";
import { SalvageOrphanedRecording } from "../../upload/salvage-orphaned-recordings.ts";

const clearServerCache = () => queryClient.clear();

export function LoadingScreen() {
  const { t } = useTranslation();
  return (
    <div role="status" aria-label={t("common.loadingAriaLabel")} className="flex h-screen w-screen items-center justify-center bg-background">
      <span className="sr-only">{t("common.loading")}</span>
      <span aria-hidden className="size-10 animate-spin rounded-full border-4 border-primary/25 border-t-primary" />
    </div>
  );
}

export function AppRoot() {
  const { t } = useTranslation();
  const isInitialising = useAuthStore((state) => state.isInitialising);

  useEffect(() => {
    void useAuthStore.getState().initialise();
  }, []);
  useDataOwnerGuard(clearServerCache);
  useRecordingActivityMirror();

  if (isInitialising) return <LoadingScreen />;
  return (
    <ErrorBoundary title={t("common.appErrorTitle")}>
      <QueryClientProvider client={queryClient}>
        <TooltipProvider delayDuration={300}>
          <RouterProvider router={router} />
          <AppToaster />
          <LiveAnnouncer />
          <UpdateBanner />
          <SalvageOrphanedRecording />
        </TooltipProvider>
      </QueryClientProvider>
    </ErrorBoundary>
  );
}
