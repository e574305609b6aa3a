// The one settings dialog: five tabs (a select of them on narrow windows), the version in the
// footer, and, while the tour runs, no dismissal but the close button.
import { InfoIcon, KeyboardIcon, PaletteIcon, SparklesIcon, UserIcon, XIcon, type LucideIcon } from "lucide-react";
import { useEffect, useId, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { isNoteTaker } from "../auth/roles.ts";
import { isMacPlatform } from "../core/platform.ts";
import { hasDesktopHost } from "../desktop/index.ts";
import type { CountryCode, UserRecord } from "../records/user.ts";
import { newestVersion, ReleaseNotesView, type Release } from "../release-notes/index.ts";
import { PageTourButton, SETTINGS_TOUR } from "../onboarding/index.ts";
import { Button } from "../ui/button.tsx";
import { cn } from "../ui/cn.ts";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../ui/dialog.tsx";
import { useRestoreFocusOnClose } from "../ui/focus.ts";
import { focusRing } from "../ui/styles.ts";
import { AccountTab } from "./account-tab.tsx";
import { CustomisationTab, type CustomisationTabProps } from "./customisation-tab.tsx";
import { ShortcutsTab } from "./shortcuts-tab.tsx";
import { SupportTab } from "./support-tab.tsx";

export const SETTINGS_TABS = [
  { id: "account", labelKey: "settings.account", icon: UserIcon },
  { id: "support", labelKey: "settings.support", icon: InfoIcon },
  { id: "customisation", labelKey: "settings.customisation", icon: PaletteIcon },
  { id: "shortcuts", labelKey: "settings.shortcuts", icon: KeyboardIcon },
  { id: "whats-new", labelKey: "settings.releaseNotes", icon: SparklesIcon },
] as const satisfies readonly { id: string; labelKey: string; icon: LucideIcon }[];
export type SettingsTabId = (typeof SETTINGS_TABS)[number]["id"];

const isTab = (value: string | null | undefined): value is SettingsTabId => SETTINGS_TABS.some((tab) => tab.id === value);

export interface SettingsDialogProps extends CustomisationTabProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  initialTab?: string | null;
  user: UserRecord;
  releases: readonly Release[];
  onChangePassword(current: string, next: string): Promise<void>;
  onUpdateLocation?: (country: CountryCode) => Promise<void>;
  onReplayTour?: () => void;
  dismissalLocked?: boolean;
  /** The platform's key names in the shortcut reference (tests choose it). */
  macKeys?: boolean;
}

export function SettingsDialog({
  open,
  onOpenChange,
  initialTab,
  user,
  releases,
  onChangePassword,
  onUpdateLocation,
  onReplayTour,
  dismissalLocked = false,
  macKeys = isMacPlatform,
  ...customisation
}: SettingsDialogProps) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<SettingsTabId>("account");
  const selectId = useId();
  const onCloseAutoFocus = useRestoreFocusOnClose(open);

  useEffect(() => {
    if (open) setTab(isTab(initialTab) ? initialTab : "account");
  }, [open, initialTab]);

  const holdOpen = (event: Event) => {
    if (dismissalLocked) event.preventDefault();
  };

  let content: ReactNode;
  if (tab === "account") content = <AccountTab user={user} onChangePassword={onChangePassword} onUpdateLocation={onUpdateLocation} />;
  else if (tab === "support") content = <SupportTab onReplayTour={onReplayTour} />;
  else if (tab === "customisation") content = <CustomisationTab {...customisation} />;
  else if (tab === "shortcuts") content = <ShortcutsTab viewer={{ noteTaker: isNoteTaker(user), desktopHost: hasDesktopHost() }} mac={macKeys} />;
  else content = <ReleaseNotesView releases={releases} />;

  return (
    <Dialog open={open} onOpenChange={onOpenChange} modal={!dismissalLocked}>
      <DialogContent
        unstyled
        withOverlay={!dismissalLocked}
        data-tour="settings-dialog"
        onCloseAutoFocus={onCloseAutoFocus}
        onEscapeKeyDown={holdOpen}
        onInteractOutside={holdOpen}
        className="h-[min(720px,calc(100dvh-2rem))] max-w-4xl gap-0 overflow-hidden rounded-2xl border border-border bg-card p-0 text-card-foreground shadow-xl sm:max-w-4xl"
      >
        <header className="flex items-center justify-between gap-4 border-b border-border px-6 py-4">
          <DialogTitle>{t("settings.title")}</DialogTitle>
          <DialogDescription className="sr-only">{t("settings.customisationDescription")}</DialogDescription>
          <Button variant="ghost" size="icon-sm" data-tour="settings-close" aria-label={t("settings.closeSettings")} onClick={() => onOpenChange(false)}>
            <XIcon aria-hidden className="size-4" />
          </Button>
        </header>
        <div className="md:hidden border-b border-border px-6 py-3">
          <label htmlFor={selectId} className="sr-only">
            {t("settings.title")}
          </label>
          <select
            id={selectId}
            value={tab}
            onChange={(event) => isTab(event.target.value) && setTab(event.target.value)}
            className={cn("h-11 w-full rounded-md border border-input bg-background px-3 text-sm", focusRing)}
          >
            {SETTINGS_TABS.map((entry) => (
              <option key={entry.id} value={entry.id}>
                {t(entry.labelKey)}
              </option>
            ))}
          </select>
        </div>
        <div className="flex min-h-0 flex-1">
          <nav aria-label={t("settings.title")} className="flex w-52 shrink-0 flex-col gap-1 border-r border-border p-3 max-md:hidden">
            {SETTINGS_TABS.map(({ id, labelKey, icon: Icon }) => (
              <button
                key={id}
                type="button"
                data-tour={`settings-tab-${id}`}
                aria-current={tab === id ? "page" : undefined}
                onClick={() => setTab(id)}
                className={cn(
                  "flex cursor-pointer items-center gap-2 rounded-md px-3 py-2 text-left text-sm font-medium text-muted-foreground hover:bg-accent hover:text-accent-foreground aria-[current=page]:bg-accent aria-[current=page]:text-foreground",
                  focusRing,
                )}
              >
                <Icon aria-hidden className="size-4" />
                {t(labelKey)}
              </button>
            ))}
            <PageTourButton moduleKey={SETTINGS_TOUR} className="mt-auto" />
          </nav>
          <div data-slot="settings-content" className="min-w-0 flex-1 overflow-y-auto p-6">
            {content}
          </div>
        </div>
        <footer className="border-t border-border px-6 py-2 text-xs text-muted-foreground">v{newestVersion(releases)}</footer>
      </DialogContent>
    </Dialog>
  );
}
