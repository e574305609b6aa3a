// The pieces the sign-in forms share: a labelled field with its hint and error line, the
// password visibility toggle, the requirements checklist, the privacy notice and the submit button.
import { CheckIcon, EyeIcon, EyeOffIcon, MinusIcon } from "lucide-react";
import { useState, type ComponentProps, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { COUNTRIES, PASSWORD_CHECKLIST_KEYS, PASSWORD_RULES } from "../records/reference-tables.ts";
import { Button } from "../ui/button.tsx";
import { cn } from "../ui/cn.ts";
import { Input } from "../ui/input.tsx";
import { Spinner } from "../ui/marks.tsx";
import { SelectItem } from "../ui/select.tsx";
import { Tooltip, TooltipContent, TooltipTrigger } from "../ui/tooltip.tsx";

export const descriptionId = (name: string) => `${name}-desc`;
export const errorId = (name: string) => `${name}-error`;

/** The hint twice: for screen readers by id, and as a tooltip beside the field. */
export function FieldHint({ name, content, children }: { name: string; content: ReactNode; children: ReactNode }) {
  return (
    <Tooltip>
      <span id={descriptionId(name)} className="sr-only">
        {content}
      </span>
      <TooltipTrigger asChild>
        <div>{children}</div>
      </TooltipTrigger>
      <TooltipContent side="right" sideOffset={12}>
        {content}
      </TooltipContent>
    </Tooltip>
  );
}

export function FieldError({ name, message, srOnly = false }: { name: string; message: string | null; srOnly?: boolean }) {
  if (!message) return null;
  return (
    <p id={errorId(name)} role="alert" className={cn("mt-1 text-sm text-destructive", srOnly && "sr-only")}>
      {message}
    </p>
  );
}

export interface TextFieldProps extends Omit<ComponentProps<"input">, "name" | "onChange" | "value"> {
  name: string;
  label: string;
  hint: ReactNode;
  value: string;
  error: string | null;
  onValue(value: string): void;
  onBlurField(): void;
  /** Drawn at the right end inside the input (the visibility toggle). */
  trailing?: ReactNode;
  errorSrOnly?: boolean;
}

export function TextField({ name, label, hint, value, error, onValue, onBlurField, trailing, errorSrOnly, className, ...input }: TextFieldProps) {
  const describedBy = error ? `${descriptionId(name)} ${errorId(name)}` : descriptionId(name);
  return (
    <div className={className}>
      <label htmlFor={name} className="sr-only">
        {label}
      </label>
      <FieldHint name={name} content={hint}>
        <div className="relative">
          <Input
            id={name}
            name={name}
            value={value}
            aria-describedby={describedBy}
            aria-invalid={error ? true : undefined}
            className={cn(trailing ? "pr-11" : undefined)}
            onChange={(event) => onValue(event.target.value)}
            onBlur={onBlurField}
            {...input}
          />
          {trailing && <div className="absolute inset-y-0 right-0 flex items-center">{trailing}</div>}
        </div>
      </FieldHint>
      <FieldError name={name} message={error} srOnly={errorSrOnly} />
    </div>
  );
}

export function PasswordVisibilityToggle({ visible, onToggle }: { visible: boolean; onToggle(): void }) {
  const { t } = useTranslation();
  return (
    <Button variant="ghost" size="icon-sm" className="size-10" aria-label={visible ? t("auth.hidePassword") : t("auth.showPassword")} onClick={onToggle}>
      {visible ? <EyeOffIcon aria-hidden className="size-4" /> : <EyeIcon aria-hidden className="size-4" />}
    </Button>
  );
}

export function usePasswordVisibility() {
  const [visible, setVisible] = useState(false);
  return { type: visible ? "text" : "password", toggle: <PasswordVisibilityToggle visible={visible} onToggle={() => setVisible(!visible)} /> };
}

export function PasswordRequirementsList({ value }: { value: string }) {
  const { t } = useTranslation();
  return (
    <div className="text-left">
      <p className="mb-1 font-semibold">{t(PASSWORD_CHECKLIST_KEYS.intro)}</p>
      <ul className="flex flex-col gap-0.5">
        {PASSWORD_RULES.map((rule) => {
          const met = rule.test(value);
          return (
            <li key={rule.key} data-met={met} className="flex items-center gap-1.5">
              {met ? <CheckIcon aria-hidden className="size-3.5 text-status-success" /> : <MinusIcon aria-hidden className="size-3.5 text-muted-foreground" />}
              {t(rule.key)}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

/** The checklist for screen readers, announced as the password changes. */
export function PasswordRequirementsAnnouncer({ value }: { value: string }) {
  const { t } = useTranslation();
  return (
    <ul className="sr-only" aria-live="polite" aria-label={t(PASSWORD_CHECKLIST_KEYS.intro)}>
      {PASSWORD_RULES.map((rule) => (
        <li key={rule.key}>{`${t(rule.key)}: ${t(rule.test(value) ? PASSWORD_CHECKLIST_KEYS.met : PASSWORD_CHECKLIST_KEYS.notMet)}`}</li>
      ))}
    </ul>
  );
}

const privacyUrl = import.meta.env.VITE_PRIVACY_POLICY_URL as string | undefined;
const termsUrl = import.meta.env.VITE_TERMS_OF_USE_URL as string | undefined;

function ExternalLink({ href, children }: { href: string | undefined; children: ReactNode }) {
  if (!href) return <span>{children}</span>;
  return (
    <a href={href} target="_blank" rel="noopener noreferrer" className="text-link underline-offset-4 hover:underline">
      {children}
    </a>
  );
}

export function PrivacyNotice({ actionKey }: { actionKey: "auth.actionLoggingIn" | "auth.actionSigningUp" }) {
  const { t } = useTranslation();
  return (
    <p className="text-center text-xs text-muted-foreground">
      {t("auth.privacyNotice", { action: t(actionKey) })} <ExternalLink href={privacyUrl}>{t("auth.privacyPolicy")}</ExternalLink> {t("auth.and")}{" "}
      <ExternalLink href={termsUrl}>{t("auth.termsOfUse")}</ExternalLink>.
    </p>
  );
}

export function SubmitButton({ busy, disabled, label, busyLabel }: { busy: boolean; disabled: boolean; label: string; busyLabel: string }) {
  return (
    <Button type="submit" size="lg" className="w-full" disabled={disabled} aria-busy={busy || undefined}>
      {busy && <Spinner className="size-4 text-current" />}
      {busy ? busyLabel : label}
    </Button>
  );
}

export function FormErrorText({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p role="alert" className="rounded-md bg-status-error-subtle px-3 py-2 text-sm text-status-error-foreground">
      {text}
    </p>
  );
}

export function CardHeading({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <div className="mb-6 text-center">
      <h1 className="font-heading text-3xl">{title}</h1>
      <p className="mt-2 text-sm text-muted-foreground">{subtitle}</p>
    </div>
  );
}

/** A form that never uses the browser's own validation or reloads the page. */
export function SignInForm({ onSubmit, error, children }: { onSubmit(): void; error: string | null; children: ReactNode }) {
  return (
    <form
      noValidate
      className="flex flex-col gap-4"
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      <FormErrorText text={error} />
      {children}
    </form>
  );
}

export function EmailField({ hint, ...bound }: Omit<TextFieldProps, "label" | "placeholder" | "type" | "autoComplete">) {
  const { t } = useTranslation();
  return <TextField {...bound} hint={hint} type="email" autoComplete="email" label={t("auth.emailAddress")} placeholder={t("auth.emailPlaceholder")} />;
}

/** The country choices of a select: the code (or a globe for none) and the country's name. */
export function CountryOptions() {
  const { t } = useTranslation();
  return COUNTRIES.map((country) => (
    <SelectItem key={country.code} value={country.code}>
      <span aria-hidden className="inline-flex w-6 justify-center text-xs font-semibold text-muted-foreground">
        {country.hasFlag ? country.code : "🌐"}
      </span>
      {t(country.nameKey)}
    </SelectItem>
  ));
}
