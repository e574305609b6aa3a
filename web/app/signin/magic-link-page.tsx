import { Link, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { requestMagicLink } from "../auth/auth-api.ts";
import { createLogger } from "../core/logger.ts";
import { emailField, emailFormSchema, type EmailForm } from "../records/forms.ts";
import { AuthPageShell } from "../ui/page-shells.tsx";
import { BackLink } from "./back-link.tsx";
import { CardHeading, EmailField, SignInForm, SubmitButton } from "./form-parts.tsx";
import { bindText, useForm } from "./form-state.ts";
import { usePageRequest } from "./page-request.ts";
import { usePageTitle } from "./use-page-title.ts";

const log = createLogger("MagicLinkPage");

export interface MagicLinkFormViewProps {
  onSubmit(values: EmailForm): Promise<void>;
  error: string | null;
  isLoading?: boolean;
  loginSlot: React.ReactNode;
  defaultEmail?: string;
}

export function MagicLinkFormView({ onSubmit, error, isLoading = false, loginSlot, defaultEmail = "" }: MagicLinkFormViewProps) {
  const { t } = useTranslation();
  const form = useForm<EmailForm>({ initial: { email: defaultEmail }, rules: { email: emailField }, schema: emailFormSchema });
  return (
    <>
      <CardHeading title={t("auth.magicLink")} subtitle={t("auth.magicLinkSubtitle")} />
      <SignInForm error={error} onSubmit={() => void form.submit(onSubmit)}>
        <EmailField {...bindText(form, "email")} hint={t("auth.emailTooltip")} />
        <SubmitButton busy={isLoading || form.submitting} disabled={isLoading || !form.canSubmit} label={t("auth.sendMagicLink")} busyLabel={t("auth.sending")} />
      </SignInForm>
      <p className="mt-6 text-center text-sm">{loginSlot}</p>
    </>
  );
}

export function LoginLink() {
  const { t } = useTranslation();
  return (
    <Link to="/login" className="font-semibold text-link underline-offset-4 hover:underline">
      {t("auth.backToLogin")}
    </Link>
  );
}

export function MagicLinkPage() {
  const { t } = useTranslation();
  const { email } = useSearch({ strict: false }) as { email?: unknown };
  const [defaultEmail] = useState(typeof email === "string" ? email : "");
  const { error, loading, run } = usePageRequest(log);
  const [sent, setSent] = useState(false);
  usePageTitle(t("auth.pageTitleCheckInbox"));

  const submit = (values: EmailForm) =>
    run(
      async () => {
        await requestMagicLink(values.email);
        setSent(true);
      },
      { warning: "Failed to send magic link", errorText: t("auth.magicLinkFailed") },
    );

  return (
    <AuthPageShell backSlot={<BackLink to="/login" label={t("auth.backToLogin")} />}>
      {sent ? (
        <div className="flex flex-col items-center gap-4 text-center">
          <h1 className="font-heading text-3xl">{t("auth.checkInbox")}</h1>
          <p className="text-sm text-muted-foreground">We've sent a magic link to your email address. Click the link to log in.</p>
          <LoginLink />
        </div>
      ) : (
        <MagicLinkFormView onSubmit={submit} error={error} isLoading={loading} defaultEmail={defaultEmail} loginSlot={<LoginLink />} />
      )}
    </AuthPageShell>
  );
}
