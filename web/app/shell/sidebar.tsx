// The left navigation of signed-in screens: brand, Create menu, site navigation, recovery,
// settings, the desktop download card, the account menu; resizable, collapsible, and a
// full-screen menu on narrow windows. The parts live in sidebar/.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { isDesktopShell } from "../desktop/shell-flags.ts";
import type { UserRecord } from "../records/user.ts";
import { cn } from "../ui/cn.ts";
import { downloadTargetFor, installerUrl } from "./download-link.ts";
import { AccountMenu } from "./sidebar/account-menu.tsx";
import { CreateMenu } from "./sidebar/create-menu.tsx";
import { DownloadCard } from "./sidebar/download-card.tsx";
import { MobileBar } from "./sidebar/mobile-bar.tsx";
import { SidebarNavigation } from "./sidebar/navigation.tsx";
import { useResizeDrag } from "./sidebar/resize-drag.ts";
import { SidebarHeader } from "./sidebar/sidebar-header.tsx";
import { TourEntry } from "./sidebar/tour-entry.tsx";

export { clampSidebarWidth, MAX_SIDEBAR_WIDTH, MIN_SIDEBAR_WIDTH } from "./sidebar/resize-drag.ts";

export const COLLAPSED_SIDEBAR_WIDTH = 72;

export interface SidebarProps {
  user: UserRecord;
  currentPath: string;
  width: number;
  collapsed: boolean;
  onNavigate(path: string): void;
  onLogout(): void;
  onSettings(): void;
  onRecord(): void;
  onUpload(): void;
  onNewFolder(): void;
  onScreenRecord?: () => void;
  pendingRecoveryCount?: number;
  mobileOpen: boolean;
  onMobileOpenChange(open: boolean): void;
  onWidthChange(width: number): void;
  onCollapsedChange(collapsed: boolean): void;
  noteTaker?: boolean;
}

const downloadSite = import.meta.env.VITE_DOWNLOAD_SITE_URL as string | undefined;

export function Sidebar(props: SidebarProps) {
  const { user, currentPath, width, collapsed, onNavigate, mobileOpen, onMobileOpenChange, noteTaker = false, pendingRecoveryCount = 0 } = props;
  const { t } = useTranslation();
  // Kept here, not in the card, so a dismissal survives collapsing the panel.
  const [downloadShown, setDownloadShown] = useState(true);
  const [download] = useState(() => installerUrl(downloadSite, downloadTargetFor(navigator.userAgent, navigator.platform, navigator.maxTouchPoints)));
  const { panel, dragging, start } = useResizeDrag(width, props.onWidthChange);

  const expanded = mobileOpen || !collapsed;
  const panelWidth = expanded ? width : COLLAPSED_SIDEBAR_WIDTH;
  const go = (path: string) => {
    onMobileOpenChange(false);
    onNavigate(path);
  };

  return (
    <>
      <MobileBar open={mobileOpen} onOpenChange={onMobileOpenChange} />
      <aside
        ref={panel}
        aria-label={t("nav.mainNavigation")}
        data-tour="sidebar"
        data-collapsed={!expanded}
        style={{ width: mobileOpen ? undefined : panelWidth }}
        className={cn(
          "relative flex h-full shrink-0 flex-col border-r border-border bg-card",
          !dragging && "transition-[width] duration-250 ease-in-out",
          // Open on a narrow window it spans from below the bar to the bottom edge (no full height on
          // top of that); in the desktop host the bar itself sits below the title bar (3rem).
          mobileOpen
            ? cn(
                "max-md:fixed max-md:inset-x-0 max-md:bottom-0 max-md:z-40 max-md:h-auto max-md:w-full",
                isDesktopShell ? "max-md:top-20 xs:max-md:top-[5.75rem] sm:max-md:top-26" : "max-md:top-8 xs:max-md:top-11 sm:max-md:top-14",
              )
            : "max-md:hidden",
        )}
      >
        {!mobileOpen && <SidebarHeader expanded={expanded} collapsed={collapsed} onNavigate={onNavigate} onCollapsedChange={props.onCollapsedChange} />}

        <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-3 py-2">
          {!noteTaker && (
            <CreateMenu
              expanded={expanded}
              mobileOpen={mobileOpen}
              onRecord={props.onRecord}
              onUpload={props.onUpload}
              onNewFolder={props.onNewFolder}
              onScreenRecord={props.onScreenRecord}
            />
          )}
          <SidebarNavigation
            currentPath={currentPath}
            expanded={expanded}
            noteTaker={noteTaker}
            pendingRecoveryCount={pendingRecoveryCount}
            onGo={go}
            onSettings={() => {
              onMobileOpenChange(false);
              props.onSettings();
            }}
          />
        </div>

        <div className="flex flex-col gap-2 border-t border-border p-3">
          {!isDesktopShell && !noteTaker && downloadShown && expanded && download && <DownloadCard href={download} onDismiss={() => setDownloadShown(false)} />}
          <TourEntry currentPath={currentPath} expanded={expanded} onBeforeStart={() => onMobileOpenChange(false)} />
          <AccountMenu fullName={user.name.fullName} expanded={expanded} noteTaker={noteTaker} onNavigate={onNavigate} onLogout={props.onLogout} />
        </div>

        {expanded && !mobileOpen && (
          <div data-slot="sidebar-resize-handle" aria-hidden className="absolute top-0 right-0 h-full w-2 cursor-col-resize" onPointerDown={start} />
        )}
      </aside>
    </>
  );
}
