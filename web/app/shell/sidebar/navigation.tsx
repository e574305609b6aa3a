// The site navigation: home and archive (home only for a note-taker), recovery while recordings
// wait, and settings.
import { ArchiveIcon, HomeIcon, LifeBuoyIcon, SettingsIcon, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { itemClass, WithTooltip } from "./item.tsx";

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

export interface SidebarNavigationProps {
  currentPath: string;
  expanded: boolean;
  noteTaker: boolean;
  pendingRecoveryCount: number;
  /** Navigates and closes the narrow window's menu. */
  onGo(path: string): void;
  onSettings(): void;
}

export function SidebarNavigation({ currentPath, expanded, noteTaker, pendingRecoveryCount, onGo, onSettings }: SidebarNavigationProps) {
  const { t } = useTranslation();
  const items = noteTaker ? NOTE_TAKER_ITEMS : NORMAL_ITEMS;
  return (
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
              onClick={() => onGo(path)}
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
            onClick={() => onGo("/recovery")}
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
          onClick={onSettings}
        >
          <SettingsIcon aria-hidden className="size-5 shrink-0" />
          {expanded && <span className="truncate">{t("nav.settings")}</span>}
        </button>
      </WithTooltip>
    </nav>
  );
}
