import { useNavigate } from "@tanstack/react-router";
import { MailIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { login, sendForgotPasswordEmail } from "../auth/auth-api.ts";
import { createLogger } from "../core/logger.ts";
import { emailField, loginFormSchema, type LoginForm } from "../records/forms.ts";
import { Button } from "../ui/button.tsx";
import { Checkbox } from "../ui/checkbox.tsx";
import { Label } from "../ui/label.tsx";
import { AuthPageShell } from "../ui/page-shells.tsx";
import { Tooltip, TooltipContent, TooltipTrigger } from "../ui/tooltip.tsx";
import { BackLink } from "./back-link.tsx";
import { CardHeading, EmailField, PrivacyNotice, SignInForm, SubmitButton, TextField, usePasswordVisibility } from "./form-parts.tsx";
import { bindText, useForm } from "./form-state.ts";
import { useCompleteSignIn, usePageRequest } from "./page-request.ts";
import { usePageTitle } from "./use-page-title.ts";

const log = createLogger("LoginPage");

export interface LoginFormViewProps {
  onSubmit(values: LoginForm): Promise<void>;
  error: string | null;
  isLoading?: boolean;
  onMagicLink(email: string): void;
  onForgotPassword(email: string): void;
  onSignUp(): void;
}

function TipButton({ tip, ...props }: { tip: string } & React.ComponentProps<typeof Button>) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button {...props} />
      </TooltipTrigger>
      <TooltipContent>{tip}</TooltipContent>
    </Tooltip>
  );
}

export function LoginFormView({ onSubmit, error, isLoading = false, onMagicLink, onForgotPassword, onSignUp }: LoginFormViewProps) {
  const { t } = useTranslation();
  const form = useForm<LoginForm>({
    initial: { email: "", password: "", rememberMe: false },
    rules: { email: emailField, password: loginFormSchema.shape.password },
    schema: loginFormSchema,
  });
  const password = usePasswordVisibility();
  const busy = isLoading || form.submitting;
  return (
    <>
      <CardHeading title={t("auth.login")} subtitle={t("auth.loginSubtitle")} />
      <SignInForm error={error} onSubmit={() => void form.submit(onSubmit)}>
        <EmailField {...bindText(form, "email")} hint={t("auth.emailTooltip")} />
        <TextField
          {...bindText(form, "password")}
          type={password.type}
          autoComplete="current-password"
          label={t("auth.password")}
          placeholder={t("auth.password")}
          hint={t("auth.passwordTooltip")}
          trailing={password.toggle}
        />
        <div className="flex items-center justify-between gap-2">
          <Tooltip>
            <TooltipTrigger asChild>
              <Label className="cursor-pointer">
                <Checkbox checked={form.values.rememberMe} onCheckedChange={(checked) => form.setValue("rememberMe", checked === true)} />
                {t("auth.rememberMe")}
              </Label>
            </TooltipTrigger>
            <TooltipContent>{t("auth.rememberMeTooltip")}</TooltipContent>
          </Tooltip>
          <TipButton tip={t("auth.forgotPasswordTooltip")} variant="link" size="sm" onClick={() => onForgotPassword(form.values.email)}>
            {t("auth.forgotPassword")}
          </TipButton>
        </div>
        <SubmitButton busy={busy} disabled={isLoading || !form.canSubmit} label={t("auth.logIn")} busyLabel={t("auth.loggingIn")} />
        <PrivacyNotice actionKey="auth.actionLoggingIn" />
        <div className="flex items-center gap-3 text-xs text-muted-foreground" role="separator">
          <span className="h-px flex-1 bg-border" />
          {t("common.or")}
          <span className="h-px flex-1 bg-border" />
        </div>
        <TipButton tip={t("auth.magicLinkTooltip")} variant="outline" size="lg" onClick={() => onMagicLink(form.values.email)}>
          <MailIcon aria-hidden />
          {t("auth.loginWithEmail")}
        </TipButton>
      </SignInForm>
      <p className="mt-6 flex items-center justify-center gap-1 text-sm">
        {t("auth.noAccount")}
        <TipButton tip={t("auth.signUpTooltip")} variant="link" size="sm" onClick={onSignUp}>
          {t("auth.signUp")}
        </TipButton>
      </p>
    </>
  );
}

export function LoginPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { error, setError, loading, run } = usePageRequest(log);
  const completeSignIn = useCompleteSignIn();
  usePageTitle(t("auth.pageTitleLogIn"));

  const submit = ({ email, password, rememberMe }: LoginForm) =>
    run(
      async () => {
        const answer = await login(email, password, rememberMe);
        completeSignIn(answer.self, answer.accessToken, t("toast.welcomeBack"));
      },
      { warning: "Login failed", errorText: t("auth.invalidCredentials"), toastText: t("toast.loginFailed") },
    );

  const forgotPassword = async (email: string) => {
    if (email === "") {
      setError(t("auth.enterEmailFirst"));
      return;
    }
    setError(null);
    try {
      await sendForgotPasswordEmail(email);
      toast.success(t("toast.passwordResetSent"));
    } catch (failure) {
      log.warn("Failed to send password reset email", failure);
      setError(t("auth.passwordResetFailed"));
      toast.error(t("toast.passwordResetFailed"));
    }
  };

  return (
    <AuthPageShell backSlot={<BackLink to="/" label={t("auth.backToWelcome")} />}>
      <LoginFormView
        onSubmit={submit}
        error={error}
        isLoading={loading}
        onForgotPassword={(email) => void forgotPassword(email)}
        onMagicLink={(email) => void navigate({ to: "/magic-link", search: email === "" ? {} : { email } })}
        onSignUp={() => void navigate({ to: "/signup" })}
      />
    </AuthPageShell>
  );
}
