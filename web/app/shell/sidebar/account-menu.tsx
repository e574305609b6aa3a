// The signed-in user's button at the foot of the panel and its menu: the profile (not for a
// note-taker) and sign-out.
import { ChevronUpIcon, UserIcon } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { cn } from "../../ui/cn.ts";
import { focusRing } from "../../ui/styles.ts";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger } from "../../ui/dropdown-menu.tsx";
import { WithTooltip } from "./item.tsx";

export interface AccountMenuProps {
  fullName: string;
  expanded: boolean;
  noteTaker: boolean;
  onNavigate(path: string): void;
  onLogout(): void;
}

export function AccountMenu({ fullName, expanded, noteTaker, onNavigate, onLogout }: AccountMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <WithTooltip label={fullName} show={!expanded && !open}>
        <DropdownMenuTrigger asChild>
          <button
            type="button"
            data-slot="button"
            data-tour="sidebar-sign-out"
            aria-label={`${t("nav.account")} - ${fullName}`}
            className={cn("flex h-12 w-full items-center gap-3 rounded-lg px-2 hover:bg-accent", focusRing, !expanded && "justify-center")}
          >
            <span aria-hidden className="flex size-8 shrink-0 items-center justify-center rounded-full bg-primary/15 text-primary">
              <UserIcon className="size-4" />
            </span>
            {expanded && <span className="min-w-0 flex-1 truncate text-left text-sm font-medium">{fullName}</span>}
            {expanded && <ChevronUpIcon aria-hidden className={cn("size-4 transition-transform", open && "rotate-180")} />}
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
        <DropdownMenuItem onSelect={onLogout}>{t("nav.signOut")}</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
