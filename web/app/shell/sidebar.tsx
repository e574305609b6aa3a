// The left navigation of signed-in screens: brand, Create menu, site navigation, recovery,
// settings, the desktop download card, the account menu; resizable, collapsible, and a
// full-screen menu on narrow windows.
import {
  ArchiveIcon,
  ChevronUpIcon,
  FolderPlusIcon,
  HomeIcon,
  LifeBuoyIcon,
  MenuIcon,
  MicIcon,
  MonitorIcon,
  PanelLeftCloseIcon,
  PanelLeftOpenIcon,
  PlusIcon,
  SettingsIcon,
  UploadIcon,
  UserIcon,
  XIcon,
  type LucideIcon,
} from "lucide-react";
import { useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { isDesktopShell } from "../desktop/shell-flags.ts";
import type { UserRecord } from "../records/user.ts";
import { Button } from "../ui/button.tsx";
import { cn } from "../ui/cn.ts";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuSeparator, DropdownMenuTrigger } from "../ui/dropdown-menu.tsx";
import { ProductLogo } from "../ui/marks.tsx";
import { Tooltip, TooltipContent, TooltipTrigger } from "../ui/tooltip.tsx";
import { downloadTargetFor, installerUrl } from "./download-link.ts";

export const COLLAPSED_SIDEBAR_WIDTH = 72;
export const MIN_SIDEBAR_WIDTH = 260;
export const MAX_SIDEBAR_WIDTH = 560;

export const clampSidebarWidth = (width: number): number => Math.min(MAX_SIDEBAR_WIDTH, Math.max(MIN_SIDEBAR_WIDTH, width));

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

interface NavItem {
  labelKey: string;
  path: string;
  icon: LucideIcon;
  tour?: string;
}

const NORMAL_ITEMS: readonly NavItem[] = [
  { labelKey: "nav.home", path: "/dashboard", icon: HomeIcon, tour: "sidebar-home" },
  { labelKey: "nav.archive", path: "/archive", icon: ArchiveIcon, tour: "sidebar-archive" },
];
const NOTE_TAKER_ITEMS: readonly NavItem[] = [{ labelKey: "nav.home", path: "/notetaker-dashboard", icon: HomeIcon }];

const downloadSite = import.meta.env.VITE_DOWNLOAD_SITE_URL as string | undefined;

function WithTooltip({ label, children, show = true }: { label: string; children: ReactNode; show?: boolean }) {
  if (!show) return <>{children}</>;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="right" sideOffset={8}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

const itemClass = (active: boolean, expanded: boolean) =>
  cn(
    "flex h-11 w-full items-center gap-3 rounded-lg px-3 text-sm font-medium transition-colors hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring",
    active && "bg-primary/10 font-semibold text-primary",
    !expanded && "justify-center px-0",
  );

/** Pointer-drag resizing: the panel follows the pointer; the store hears only the final width. */
function useResizeDrag(width: number, onWidthChange: (width: number) => void) {
  const panel = useRef<HTMLElement | null>(null);
  const [dragging, setDragging] = useState(false);
  const start = (event: ReactPointerEvent) => {
    event.preventDefault();
    const startX = event.clientX;
    const widthAt = (x: number) => clampSidebarWidth(width + x - startX);
    const body = document.body.style;
    const saved = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = "col-resize";
    body.userSelect = "none";
    setDragging(true);
    const move = (moved: PointerEvent) => {
      if (panel.current) panel.current.style.width = `${widthAt(moved.clientX)}px`;
    };
    const up = (released: PointerEvent) => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      body.cursor = saved.cursor;
      body.userSelect = saved.userSelect;
      setDragging(false);
      onWidthChange(widthAt(released.clientX));
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  return { panel, dragging, start };
}

export function Sidebar(props: SidebarProps) {
  const { user, currentPath, width, collapsed, onNavigate, mobileOpen, onMobileOpenChange, noteTaker = false, pendingRecoveryCount = 0 } = props;
  const { t } = useTranslation();
  const [downloadShown, setDownloadShown] = useState(true);
  const [createOpen, setCreateOpen] = useState(false);
  const [accountOpen, setAccountOpen] = useState(false);
  const [download] = useState(() => installerUrl(downloadSite, downloadTargetFor(navigator.userAgent, navigator.platform, navigator.maxTouchPoints)));
  const { panel, dragging, start } = useResizeDrag(width, props.onWidthChange);

  const expanded = mobileOpen || !collapsed;
  const panelWidth = expanded ? width : COLLAPSED_SIDEBAR_WIDTH;
  const items = noteTaker ? NOTE_TAKER_ITEMS : NORMAL_ITEMS;
  const go = (path: string) => {
    onMobileOpenChange(false);
    onNavigate(path);
  };
  const fullName = user.name.fullName;

  const createEntries = [
    { labelKey: "nav.audioRecording", subKey: "nav.audioRecordingSub", icon: MicIcon, action: props.onRecord },
    ...(props.onScreenRecord ? [{ labelKey: "nav.screenRecording", subKey: "nav.screenRecordingSub", icon: MonitorIcon, action: props.onScreenRecord }] : []),
    { labelKey: "nav.uploadFiles", subKey: "nav.uploadFilesSub", icon: UploadIcon, action: props.onUpload },
    { labelKey: "nav.newFolder", subKey: "nav.newFolderSub", icon: FolderPlusIcon, action: props.onNewFolder },
  ];

  return (
    <>
      <div className="fixed inset-x-0 top-0 z-40 flex h-8 items-center gap-2 border-b border-border bg-card px-2 xs:h-11 sm:h-14 md:hidden">
        <Button variant="ghost" size="icon-sm" className="size-8" aria-label={t("nav.toggleNavigation")} onClick={() => onMobileOpenChange(!mobileOpen)}>
          {mobileOpen ? <XIcon aria-hidden className="size-4" /> : <MenuIcon aria-hidden className="size-4" />}
        </Button>
        <ProductLogo className="size-6 text-primary" />
        <span className="font-heading text-lg">{t("nav.brandName")}</span>
      </div>
      {mobileOpen && <div aria-hidden className="fixed inset-0 z-30 bg-black/40 md:hidden" onClick={() => onMobileOpenChange(false)} />}
      <aside
        ref={panel}
        aria-label={t("nav.mainNavigation")}
        data-tour="sidebar"
        data-collapsed={!expanded}
        style={{ width: mobileOpen ? undefined : panelWidth }}
        className={cn(
          "relative flex h-full shrink-0 flex-col border-r border-border bg-card",
          !dragging && "transition-[width] duration-250 ease-in-out",
          mobileOpen ? "max-md:fixed max-md:inset-x-0 max-md:top-8 max-md:bottom-0 max-md:z-40 max-md:w-full xs:max-md:top-11 sm:max-md:top-14" : "max-md:hidden",
        )}
      >
        {!mobileOpen && (
          <div className={cn("flex items-center gap-2 p-3", !expanded && "justify-center")}>
            {expanded && (
              <button
                type="button"
                data-slot="button"
                aria-label={t("nav.goToDashboard")}
                className="flex min-w-0 flex-1 items-center gap-3 rounded-lg p-1 text-left hover:bg-accent"
                onClick={() => onNavigate("/dashboard")}
              >
                <ProductLogo className="h-12 w-12 shrink-0 text-primary" />
                <span className="min-w-0">
                  <span className="block truncate font-heading text-xl leading-tight">{t("nav.brandName")}</span>
                  <span className="block truncate text-xs text-muted-foreground">{t("nav.brandSubtitle")}</span>
                </span>
              </button>
            )}
            <WithTooltip label={collapsed ? t("nav.expandSidebar") : t("nav.collapseSidebar")}>
              <Button
                variant="ghost"
                size="icon-sm"
                className="size-9 aria-expanded:bg-transparent"
                aria-label={collapsed ? t("nav.expandSidebar") : t("nav.collapseSidebar")}
                aria-expanded={!collapsed}
                onClick={() => props.onCollapsedChange(!collapsed)}
              >
                {collapsed ? <PanelLeftOpenIcon aria-hidden className="size-4" /> : <PanelLeftCloseIcon aria-hidden className="size-4" />}
              </Button>
            </WithTooltip>
          </div>
        )}

        <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-3 py-2">
          {!noteTaker && (
            <DropdownMenu open={createOpen} onOpenChange={setCreateOpen}>
              <WithTooltip label={t("nav.createNew")} show={!createOpen}>
                <DropdownMenuTrigger asChild>
                  <Button aria-label={t("nav.createNew")} className={cn("h-11 rounded-full", expanded ? "w-fit px-5" : "size-11 self-center px-0")}>
                    <PlusIcon aria-hidden className="size-4" />
                    {expanded && <span>{t("common.create")}</span>}
                  </Button>
                </DropdownMenuTrigger>
              </WithTooltip>
              <DropdownMenuContent side={mobileOpen ? "bottom" : "right"} align="start" sideOffset={8} className="w-66">
                <DropdownMenuLabel>{t("common.create")}</DropdownMenuLabel>
                {createEntries.map(({ labelKey, subKey, icon: Icon, action }) => (
                  <DropdownMenuItem key={labelKey} onSelect={action} className="items-start gap-3 py-2">
                    <Icon aria-hidden className="mt-0.5 size-4" />
                    <span className="flex flex-col">
                      <span className="font-medium">{t(labelKey)}</span>
                      <span className="text-xs text-muted-foreground">{t(subKey)}</span>
                    </span>
                  </DropdownMenuItem>
                ))}
              </DropdownMenuContent>
            </DropdownMenu>
          )}

          <nav aria-label={t("nav.siteNavigation")} className="flex flex-col gap-1">
            {items.map(({ labelKey, path, icon: Icon, tour }) => {
              const active = currentPath === path;
              return (
                <WithTooltip key={path} label={t(labelKey)}>
                  <button
                    type="button"
                    data-slot="button"
                    data-tour={tour}
                    aria-label={expanded ? undefined : t(labelKey)}
                    aria-current={active ? "page" : undefined}
                    className={itemClass(active, expanded)}
                    onClick={() => go(path)}
                  >
                    <Icon aria-hidden className="size-5 shrink-0" />
                    {expanded && <span className="truncate">{t(labelKey)}</span>}
                  </button>
                </WithTooltip>
              );
            })}
            {!noteTaker && pendingRecoveryCount > 0 && (
              <WithTooltip label={t("nav.recovery")}>
                <button
                  type="button"
                  data-slot="button"
                  aria-label={expanded ? undefined : t("nav.recovery")}
                  aria-current={currentPath === "/recovery" ? "page" : undefined}
                  className={itemClass(currentPath === "/recovery", expanded)}
                  onClick={() => go("/recovery")}
                >
                  <LifeBuoyIcon aria-hidden className="size-5 shrink-0 motion-safe:animate-bounce" />
                  {expanded && <span className="flex-1 truncate text-left">{t("nav.recovery")}</span>}
                  <span data-slot="badge" className="rounded-full bg-destructive px-1.5 text-xs font-semibold text-white">
                    {pendingRecoveryCount}
                  </span>
                </button>
              </WithTooltip>
            )}
            <WithTooltip label={t("nav.settings")}>
              <button
                type="button"
                data-slot="button"
                data-tour="sidebar-settings"
                aria-label={expanded ? undefined : t("nav.settings")}
                className={itemClass(false, expanded)}
                onClick={() => {
                  onMobileOpenChange(false);
                  props.onSettings();
                }}
              >
                <SettingsIcon aria-hidden className="size-5 shrink-0" />
                {expanded && <span className="truncate">{t("nav.settings")}</span>}
              </button>
            </WithTooltip>
          </nav>
        </div>

        <div className="flex flex-col gap-2 border-t border-border p-3">
          {!isDesktopShell && !noteTaker && downloadShown && expanded && download && (
            <section aria-label={t("download.button")} className="relative rounded-xl bg-secondary p-4 text-secondary-foreground">
              <WithTooltip label={t("common.close")}>
                <Button variant="ghost" size="icon-xs" className="absolute top-1 right-1 size-7" aria-label={t("download.dismiss")} onClick={() => setDownloadShown(false)}>
                  <XIcon aria-hidden className="size-3.5" />
                </Button>
              </WithTooltip>
              <p className="font-heading text-lg">{t("download.title")}</p>
              <p className="mb-3 text-sm">{t("download.subtitle")}</p>
              <Button asChild size="sm">
                <a href={download}>{t("download.button")}</a>
              </Button>
            </section>
          )}
          <DropdownMenu open={accountOpen} onOpenChange={setAccountOpen}>
            <WithTooltip label={fullName} show={!expanded && !accountOpen}>
              <DropdownMenuTrigger asChild>
                <button
                  type="button"
                  data-slot="button"
                  data-tour="sidebar-sign-out"
                  aria-label={`${t("nav.account")} - ${fullName}`}
                  className={cn("flex h-12 w-full items-center gap-3 rounded-lg px-2 hover:bg-accent", !expanded && "justify-center")}
                >
                  <span aria-hidden className="flex size-8 shrink-0 items-center justify-center rounded-full bg-primary/15 text-primary">
                    <UserIcon className="size-4" />
                  </span>
                  {expanded && <span className="min-w-0 flex-1 truncate text-left text-sm font-medium">{fullName}</span>}
                  {expanded && <ChevronUpIcon aria-hidden className={cn("size-4 transition-transform", accountOpen && "rotate-180")} />}
                </button>
              </DropdownMenuTrigger>
            </WithTooltip>
            <DropdownMenuContent side="top" align="start" sideOffset={8} className="w-64">
              {!noteTaker && (
                <>
                  <DropdownMenuItem onSelect={() => onNavigate("/profile")}>{t("nav.viewProfile")}</DropdownMenuItem>
                  <DropdownMenuSeparator />
                </>
              )}
              <DropdownMenuItem onSelect={props.onLogout}>{t("nav.signOut")}</DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
        </div>

        {expanded && !mobileOpen && (
          <div data-slot="sidebar-resize-handle" aria-hidden className="absolute top-0 right-0 h-full w-2 cursor-col-resize" onPointerDown={start} />
        )}
      </aside>
    </>
  );
}
