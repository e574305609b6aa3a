// Who is signed in: name and role, the account's details, and the way out. Read-only; the
// settings dialog changes the account.
import { ArrowLeftIcon, CalendarIcon, LogOutIcon, MailIcon, MapPinIcon, UserIcon, type LucideIcon } from "lucide-react";
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import type { UserRecord } from "../records/user.ts";
import { Button } from "../ui/button.tsx";
import { Card } from "../ui/card.tsx";
import { formatDateTime, useDateFormat } from "../ui/format-date.ts";

/** Presses on the name that show the account's identifier. */
export const PRESSES_TO_SHOW_ID = 10;

const MISSING = "-";

/** The role as stored, with the first letter of each word in capitals. */
export function displayRole(role: string): string {
  return role.replace(/(^|\s)(\S)/g, (_match, space: string, letter: string) => space + letter.toUpperCase());
}

/** The account's creation time: its own record's, else the sign-in service's. */
export function memberSinceOf(user: UserRecord): string | null {
  return user.meta?.vt?.createdAt || user.meta?.pellisor?.createdAt || null;
}

const shown = (value: string | null | undefined) => (value ? value : MISSING);

function DetailRow({ icon: Icon, label, value }: { icon: LucideIcon; label: string; value: string }) {
  return (
    <div className="flex items-center gap-3 px-6 py-3">
      <Icon aria-hidden className="size-4 shrink-0 text-muted-foreground" />
      <dt className="w-28 shrink-0 text-sm text-muted-foreground sm:w-32">{label}</dt>
      <dd className="min-w-0 flex-1 text-sm font-medium [overflow-wrap:anywhere]">{value}</dd>
    </div>
  );
}

export interface ProfileViewProps {
  user: UserRecord;
  onNavigateHome(): void;
  onLogout(): void;
}

export function ProfileView({ user, onNavigateHome, onLogout }: ProfileViewProps) {
  const { t } = useTranslation();
  const dateFormat = useDateFormat();
  const [presses, setPresses] = useState(0);
  const accountId = useId();
  const showId = presses >= PRESSES_TO_SHOW_ID;
  const role = user.role ? displayRole(user.role) : "";

  return (
    <div data-slot="profile" className="mx-auto flex w-full max-w-2xl flex-col gap-8 p-4 sm:p-8">
      <header className="flex items-center gap-3">
        <Button variant="ghost" size="sm" onClick={onNavigateHome}>
          <ArrowLeftIcon aria-hidden />
          {t("common.back")}
        </Button>
        <h1 className="font-heading text-2xl">{t("nav.profile")}</h1>
      </header>

      <div className="flex items-center gap-4">
        <div className="flex size-16 shrink-0 items-center justify-center rounded-full bg-secondary text-secondary-foreground">
          <UserIcon aria-hidden className="size-8" />
        </div>
        <div className="min-w-0">
          <h2 className="truncate text-xl font-semibold select-none" onClick={() => setPresses((count) => Math.min(count + 1, PRESSES_TO_SHOW_ID))}>
            {user.name.fullName}
          </h2>
          {role && <p className="text-sm text-muted-foreground">{role}</p>}
          {showId && <p className="font-mono text-xs text-muted-foreground">{user.id}</p>}
        </div>
      </div>

      <section aria-labelledby={accountId} className="flex flex-col gap-3">
        <h2 id={accountId} className="text-base font-semibold">
          {t("profile.account")}
        </h2>
        <Card className="gap-0 py-0">
          <dl className="divide-y divide-border">
            <DetailRow icon={MailIcon} label={t("profile.email")} value={shown(user.email)} />
            <DetailRow icon={UserIcon} label={t("profile.firstName")} value={shown(user.name.firstName)} />
            <DetailRow icon={UserIcon} label={t("profile.lastName")} value={shown(user.name.lastName)} />
            <DetailRow icon={MapPinIcon} label={t("profile.location")} value={shown(user.location)} />
            <DetailRow icon={CalendarIcon} label={t("profile.memberSince")} value={formatDateTime(memberSinceOf(user), dateFormat)} />
          </dl>
        </Card>
      </section>

      <Button variant="destructive" className="self-start" onClick={onLogout}>
        <LogOutIcon aria-hidden />
        {t("nav.signOut")}
      </Button>
    </div>
  );
}
