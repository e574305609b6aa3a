// The frame around every signed-in screen: title bar (desktop host), sidebar, content region with
// its error boundary and offline banner, and the housekeeping that runs while a user is signed in.
import { Outlet, useLocation, useNavigate, useRouterState } from "@tanstack/react-router";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { onAuthFailure } from "../api/client.ts";
import { useAuthStore } from "../auth/auth-store.ts";
import { isNoteTaker } from "../auth/roles.ts";
import { createLogger } from "../core/logger.ts";
import { isDesktopShell } from "../desktop/shell-flags.ts";
import { ErrorBoundary, OfflineBanner } from "../feedback/index.ts";
import { useRecordingActivityStore } from "../services/recording-activity.ts";
import { useUploadRecoveryStore } from "../services/recovery-index.ts";
import { MAIN_CONTENT_ID } from "../ui/focus.ts";
import { cn } from "../ui/cn.ts";
import { focusRing } from "../ui/styles.ts";
import { useLogoutGuard } from "../wipe/logout-guard.tsx";
import { SettingsHost } from "../settings/settings-host.tsx";
import { UploadQueue } from "../../upload/upload-queue.ts";
import { getBackgroundAudioRecording } from "../../recording/audio/background-recording.ts";
import { BackgroundRecordingPill } from "../../recording/audio-page/background-recording-pill.tsx";
import { runsHousekeeping, sweepStaleRecordingFiles } from "../../upload/salvage-orphaned-recordings.ts";
import { CONTENT_WIDTH_BASE, isChromelessPath, isFullWidthPath, isNoteTakerPath, isRecordingPath } from "./layout-rules.ts";
import { resolveDateFormat } from "../stores/date-format.ts";
import { useNoteTakerStore } from "../../library/note-taker/note-taker-store.ts";
import { useNoteTakerMode } from "../../library/note-taker/use-note-taker-mode.ts";
import { FolderDialogHost } from "../../library/dashboard/folder-dialog-host.tsx";
import { useUiPreferencesStore } from "../stores/ui-preferences-store.ts";
import { setCurrentDateFormat } from "../ui/format-date.ts";
import { applyReadingPreferences } from "./reading-preferences.ts";
import { contentLabelKey, documentTitle } from "./route-titles.ts";
import { useSessionExpiryWatch } from "./session-expiry.ts";
import { signedInUserId, useSignOut } from "./use-sign-out.ts";
import { COLLAPSED_SIDEBAR_WIDTH, Sidebar } from "./sidebar.tsx";
import { TitleBar } from "./title-bar.tsx";
import { WindowChromeStrip } from "./window-chrome.tsx";
import { useLayoutShortcuts } from "./use-layout-shortcuts.ts";
import { OnboardingTour, TourControlContext } from "../onboarding/index.ts";
import { useOnboardingTour } from "./use-onboarding-tour.ts";

const log = createLogger("Layout");
const WIDE_VIEWPORT = "(min-width: 768px)";

/** An audio recorder parked in this page (its recording goes on behind other screens). */
const hasParkedRecorder = () => getBackgroundAudioRecording().mediaRecorder !== null;

/** Recordings waiting for recovery, as the sidebar counts them (none while recording here). */
function usePendingRecoveryCount(pathname: string): number {
  const unplanned = useUploadRecoveryStore((state) => state.pendingSessions.filter((entry) => !entry.upload).length);
  const recordingInBackground = useRecordingActivityStore((state) => state.isActive) && hasParkedRecorder();
  return isRecordingPath(pathname) || recordingInBackground ? 0 : unplanned;
}

export function AuthenticatedLayout() {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const pathname = useLocation({ select: (location) => location.pathname });
  const user = useAuthStore((state) => state.user);
  // The role alone confines a note-taker to its routes; the mode (role or assigned work) picks
  // the home, the keys and the sidebar.
  const noteTaker = isNoteTaker(user);
  const noteTakerMode = useNoteTakerMode();
  const prefs = useUiPreferencesStore();
  const [mobileOpen, setMobileOpen] = useState(false);
  const [newFolderOpen, setNewFolderOpen] = useState(false);
  const pendingRecoveryCount = usePendingRecoveryCount(pathname);
  const go = useCallback((path: string) => void navigate({ to: path }), [navigate]);
  const home = noteTakerMode ? "/notetaker-dashboard" : "/dashboard";
  const record = useCallback(() => void navigate({ to: "/record", search: {} }), [navigate]);

  // A page's code may still be loading after the address changed: the tour looks for the targets
  // of the page that is shown.
  const shownPathname = useRouterState({ select: (state) => (state.resolvedLocation ?? state.location).pathname });
  const tour = useOnboardingTour({ pathname: shownPathname, noteTakerMode, folderDialogOpen: newFolderOpen });

  const { requestLogout, dialog: logoutDialog } = useLogoutGuard(useSignOut(), signedInUserId);

  useSessionExpiryWatch(() => {
    toast.error(t("toast.sessionExpired"));
    void useAuthStore
      .getState()
      .logout({ preserveRecordings: true })
      .catch((error: unknown) => log.error("Sign-out left the stored sign-in behind", error))
      .finally(() => go("/"));
  });

  useEffect(
    () =>
      onAuthFailure(() => {
        toast.error(t("toast.sessionExpired"));
        go("/");
      }),
    [go, t],
  );

  useLayoutShortcuts({
    home: () => go(home),
    record: noteTakerMode ? undefined : record,
    archive: noteTakerMode ? undefined : () => go("/archive"),
    settings: () => prefs.setSettingsOpen(true),
    escape: () => {
      if (useUiPreferencesStore.getState().settingsOpen) prefs.setSettingsOpen(false);
    },
  });

  // A note-taker works only on the assigned sessions, their sessions and the captioner.
  useEffect(() => {
    if (noteTaker && !isNoteTakerPath(pathname)) void navigate({ to: "/notetaker-dashboard", replace: true });
  }, [noteTaker, pathname, navigate]);

  // Whether this user has assigned note-taking work feeds note-taker mode.
  const userId = user?.id;
  useEffect(() => {
    if (userId && !noteTaker && !useNoteTakerStore.getState().loading) void useNoteTakerStore.getState().refresh();
  }, [userId, noteTaker]);

  const location = user?.location;
  useLayoutEffect(() => {
    setCurrentDateFormat(resolveDateFormat(prefs.dateFormat, { location }));
  }, [prefs.dateFormat, location]);

  useLayoutEffect(() => {
    applyReadingPreferences(prefs.textSize, prefs.bulletStyle);
  }, [prefs.textSize, prefs.bulletStyle]);

  useEffect(() => {
    document.title = documentTitle(t, pathname);
  }, [pathname, t, i18n.language]);

  // A change of path moves the focus to the content region; the first screen keeps the page's
  // own order, so the skip link is the first stop of the Tab key.
  const shownPath = useRef(pathname);
  useLayoutEffect(() => {
    if (shownPath.current === pathname) return;
    shownPath.current = pathname;
    document.getElementById(MAIN_CONTENT_ID)?.focus({ preventScroll: true });
  }, [pathname]);

  // Pop-out windows leave the files to the main window.
  useEffect(() => {
    if (isDesktopShell && !runsHousekeeping()) return;
    sweepStaleRecordingFiles().catch((error: unknown) => log.warn("Could not sweep stale recordings", error));
  }, []);

  // Outside the recording screens only a parked audio recorder keeps the flag: else it is stale.
  useEffect(() => {
    if (!isRecordingPath(pathname) && useRecordingActivityStore.getState().isActive && !hasParkedRecorder()) useRecordingActivityStore.getState().deactivate();
  }, [pathname]);
  const recordingActive = useRecordingActivityStore((state) => state.isActive);
  const showPill = recordingActive && hasParkedRecorder() && !isRecordingPath(pathname) && !noteTakerMode;

  useEffect(() => {
    const wide = window.matchMedia(WIDE_VIEWPORT);
    const close = () => {
      if (wide.matches) setMobileOpen(false);
    };
    close();
    wide.addEventListener("change", close);
    return () => wide.removeEventListener("change", close);
  }, []);

  if (!user) return null;
  const sidebarWidth = prefs.sidebarCollapsed ? COLLAPSED_SIDEBAR_WIDTH : prefs.sidebarWidth;
  const fullWidth = isFullWidthPath(pathname);
  // The captioner works in the whole window; the desktop host keeps only the strip that moves
  // and closes it, as on the sign-in screens.
  const chromeless = isChromelessPath(pathname);

  return (
    <TourControlContext.Provider value={tour.control}>
      <div className="flex h-screen flex-col bg-background text-foreground">
        {chromeless ? <WindowChromeStrip /> : isDesktopShell && <TitleBar />}
        <div className={cn("flex min-h-0 flex-1", !chromeless && "max-md:pt-8 xs:max-md:pt-11 sm:max-md:pt-14")}>
          <a
            href={`#${MAIN_CONTENT_ID}`}
            className={cn("sr-only z-50 rounded-md bg-card px-3 py-2 focus:not-sr-only focus:absolute focus:top-2 focus:left-2", focusRing)}
          >
            {t("common.skipToContent")}
          </a>
          {!chromeless && (
            <Sidebar
              user={user}
              currentPath={pathname}
              width={prefs.sidebarWidth}
              collapsed={prefs.sidebarCollapsed}
              onNavigate={go}
              onLogout={requestLogout}
              onSettings={() => prefs.setSettingsOpen(true)}
              onRecord={record}
              onScreenRecord={isDesktopShell ? () => go("/screen-record") : undefined}
              onUpload={() => go("/upload")}
              onNewFolder={() => setNewFolderOpen(true)}
              pendingRecoveryCount={pendingRecoveryCount}
              mobileOpen={mobileOpen}
              onMobileOpenChange={setMobileOpen}
              onWidthChange={prefs.setSidebarWidth}
              onCollapsedChange={prefs.setSidebarCollapsed}
              noteTaker={noteTakerMode}
            />
          )}
          <main id={MAIN_CONTENT_ID} tabIndex={-1} aria-label={t(contentLabelKey(pathname))} className="relative min-w-0 flex-1 overflow-auto outline-none">
            {/* First in the region, so its sticky, zero-height row stays at the top of what is in view. */}
            <OfflineBanner />
            <ErrorBoundary onNavigateHome={() => go(home)}>
              <div
                data-slot="content-box"
                className={cn("h-full", !fullWidth && "mx-auto w-full")}
                style={fullWidth ? undefined : { maxWidth: CONTENT_WIDTH_BASE - sidebarWidth }}
              >
                <Outlet />
              </div>
            </ErrorBoundary>
            {showPill && <BackgroundRecordingPill onNavigateToRecording={record} />}
            <OnboardingTour {...tour.view} />
          </main>
        </div>
      </div>
      <UploadQueue />
      {logoutDialog}
      <FolderDialogHost open={newFolderOpen} onOpenChange={setNewFolderOpen} />
      <SettingsHost />
    </TourControlContext.Provider>
  );
}
