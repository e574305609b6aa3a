// The account tab: the name and address shown read-only, the country with its Save, and the
// password change. Both changes are the server's; nothing else here waits for a Save.
import { CheckIcon } from "lucide-react";
import { useId, useState, type FormEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import type { CountryCode, UserRecord } from "../records/user.ts";
import { CountryOptions, usePasswordVisibility } from "../signin/form-parts.tsx";
import { Button } from "../ui/button.tsx";
import { Input } from "../ui/input.tsx";
import { Label } from "../ui/label.tsx";
import { Spinner } from "../ui/marks.tsx";
import { Select, SelectContent, SelectTrigger, SelectValue } from "../ui/select.tsx";
import { SectionHeading } from "./section-heading.tsx";

const messageOf = (error: unknown): string | undefined => (error instanceof Error && error.message.trim() !== "" ? error.message : undefined);

function ReadOnlyField({ label, value }: { label: string; value: string }) {
  const id = useId();
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-2">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} value={value} disabled readOnly />
    </div>
  );
}

function LocationRow({ user, onUpdateLocation }: { user: UserRecord; onUpdateLocation?: (country: CountryCode) => Promise<void> }) {
  const { t } = useTranslation();
  const saved = user.location ?? "";
  const [choice, setChoice] = useState(saved);
  const [saving, setSaving] = useState(false);
  const id = useId();

  const save = async () => {
    if (!onUpdateLocation || choice === "") return;
    setSaving(true);
    try {
      await onUpdateLocation(choice as CountryCode);
      toast.success(t("settings.locationUpdated"));
    } catch (error) {
      toast.error(messageOf(error) ?? t("settings.locationUpdateFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={id}>{t("profile.location")}</Label>
      <div className="flex flex-wrap items-center gap-2">
        <Select value={choice === "" ? undefined : choice} onValueChange={setChoice} disabled={!onUpdateLocation}>
          <SelectTrigger id={id} className="min-w-48 flex-1">
            <SelectValue placeholder={t("auth.country")} />
          </SelectTrigger>
          <SelectContent>
            <CountryOptions />
          </SelectContent>
        </Select>
        {choice !== saved && (
          <Button onClick={() => void save()} disabled={saving} aria-busy={saving || undefined}>
            {saving ? <Spinner className="size-4 text-current" /> : <CheckIcon aria-hidden />}
            {t("common.save")}
          </Button>
        )}
      </div>
    </div>
  );
}

function PasswordInput({ label, placeholder, autoComplete, value, onChange }: { label: string; placeholder: string; autoComplete: string; value: string; onChange(value: string): void }) {
  const id = useId();
  const { type, toggle } = usePasswordVisibility();
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={id}>{label}</Label>
      <div className="relative">
        <Input id={id} type={type} value={value} placeholder={placeholder} autoComplete={autoComplete} onChange={(event) => onChange(event.target.value)} className="pr-12" />
        <div className="absolute top-1/2 right-0.5 -translate-y-1/2">{toggle}</div>
      </div>
    </div>
  );
}

function PasswordForm({ email, onChangePassword }: { email: string; onChangePassword(current: string, next: string): Promise<void> }) {
  const { t } = useTranslation();
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [sending, setSending] = useState(false);
  const mismatch = confirmation !== "" && confirmation !== next;
  const ready = current !== "" && next !== "" && confirmation !== "" && !mismatch && !sending;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    setSending(true);
    try {
      await onChangePassword(current, next);
      toast.success(t("settings.passwordChanged"));
      setCurrent("");
      setNext("");
      setConfirmation("");
    } catch (error) {
      toast.error(messageOf(error) ?? t("settings.passwordChangeFailed"));
    } finally {
      setSending(false);
    }
  };

  return (
    <form className="flex flex-col gap-4" onSubmit={(event) => void submit(event)} noValidate>
      {/* For password managers: the account the new password belongs to. */}
      <input type="text" autoComplete="username" value={email} readOnly hidden />
      <SectionHeading title={t("settings.changePassword")} description={t("settings.changePasswordDescription")} level={4} />
      <PasswordInput label={t("settings.currentPassword")} placeholder={t("settings.currentPasswordPlaceholder")} autoComplete="current-password" value={current} onChange={setCurrent} />
      <PasswordInput label={t("settings.newPassword")} placeholder={t("settings.newPasswordPlaceholder")} autoComplete="new-password" value={next} onChange={setNext} />
      <PasswordInput label={t("settings.confirmNewPassword")} placeholder={t("settings.confirmNewPasswordPlaceholder")} autoComplete="new-password" value={confirmation} onChange={setConfirmation} />
      {mismatch && (
        <p role="alert" className="text-sm text-destructive">
          {t("settings.passwordMismatch")}
        </p>
      )}
      <Button type="submit" className="self-start" disabled={!ready} aria-busy={sending || undefined}>
        {sending ? <Spinner className="size-4 text-current" /> : <CheckIcon aria-hidden />}
        {t("settings.changePassword")}
      </Button>
    </form>
  );
}

export interface AccountTabProps {
  user: UserRecord;
  onChangePassword(current: string, next: string): Promise<void>;
  onUpdateLocation?: (country: CountryCode) => Promise<void>;
}

export function AccountTab({ user, onChangePassword, onUpdateLocation }: AccountTabProps): ReactNode {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-8">
      <div className="flex flex-col gap-4">
        <SectionHeading title={t("settings.profileTitle")} description={t("settings.profileDescription")} />
        <div className="flex flex-col gap-4 sm:flex-row">
          <ReadOnlyField label={t("auth.firstName")} value={user.name.firstName ?? ""} />
          <ReadOnlyField label={t("auth.lastName")} value={user.name.lastName ?? ""} />
        </div>
        <ReadOnlyField label={t("auth.emailAddress")} value={user.email} />
        <LocationRow key={user.location} user={user} onUpdateLocation={onUpdateLocation} />
      </div>
      <div className="border-t border-border pt-6">
        <PasswordForm email={user.email} onChangePassword={onChangePassword} />
      </div>
    </div>
  );
}
