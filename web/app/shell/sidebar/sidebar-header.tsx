// The top of the panel: the brand (a way home) and the collapse toggle.
import { PanelLeftCloseIcon, PanelLeftOpenIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button } from "../../ui/button.tsx";
import { cn } from "../../ui/cn.ts";
import { ProductLogo } from "../../ui/marks.tsx";
import { focusRing } from "../../ui/styles.ts";
import { WithTooltip } from "./item.tsx";

export interface SidebarHeaderProps {
  expanded: boolean;
  collapsed: boolean;
  onNavigate(path: string): void;
  onCollapsedChange(collapsed: boolean): void;
}

export function SidebarHeader({ expanded, collapsed, onNavigate, onCollapsedChange }: SidebarHeaderProps) {
  const { t } = useTranslation();
  const toggleLabel = collapsed ? t("nav.expandSidebar") : t("nav.collapseSidebar");
  return (
    <div className={cn("flex items-center gap-2 p-3", !expanded && "justify-center")}>
      {expanded && (
        <button
          type="button"
          data-slot="button"
          aria-label={t("nav.goToDashboard")}
          className={cn("flex min-w-0 flex-1 items-center gap-3 rounded-lg p-1 text-left hover:bg-accent", focusRing)}
          onClick={() => onNavigate("/dashboard")}
        >
          <ProductLogo className="h-12 w-12 shrink-0 text-primary" />
          <span className="min-w-0">
            <span className="block truncate font-heading text-xl leading-tight">{t("nav.brandName")}</span>
            <span className="block truncate text-xs text-muted-foreground">{t("nav.brandSubtitle")}</span>
          </span>
        </button>
      )}
      <WithTooltip label={toggleLabel}>
        <Button
          variant="ghost"
          size="icon-sm"
          className="size-9 aria-expanded:bg-transparent"
          aria-label={toggleLabel}
          aria-expanded={!collapsed}
          onClick={() => onCollapsedChange(!collapsed)}
        >
          {collapsed ? <PanelLeftOpenIcon aria-hidden className="size-4" /> : <PanelLeftCloseIcon aria-hidden className="size-4" />}
        </Button>
      </WithTooltip>
    </div>
  );
}
