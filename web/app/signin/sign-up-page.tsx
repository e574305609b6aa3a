import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { signUp } from "../auth/auth-api.ts";
import { createLogger } from "../core/logger.ts";
import { signUpFieldsSchema, signUpFormSchema, type SignUpForm } from "../records/forms.ts";
import { AuthPageShell } from "../ui/page-shells.tsx";
import { Select, SelectContent, SelectTrigger, SelectValue } from "../ui/select.tsx";
import { Tooltip, TooltipContent, TooltipTrigger } from "../ui/tooltip.tsx";
import { BackLink } from "./back-link.tsx";
import {
  CardHeading,
  CountryOptions,
  EmailField,
  FieldError,
  PasswordRequirementsAnnouncer,
  PasswordRequirementsList,
  PrivacyNotice,
  SignInForm,
  SubmitButton,
  TextField,
  usePasswordVisibility,
} from "./form-parts.tsx";
import { bindText, useForm } from "./form-state.ts";
import { useCompleteSignIn, usePageRequest } from "./page-request.ts";
import { usePageTitle } from "./use-page-title.ts";

const log = createLogger("SignUpPage");
const fields = signUpFieldsSchema.shape;

/** The full name sent with the sign-up: both names, outer white space removed. */
export const fullNameOf = (firstName: string, lastName: string): string => `${firstName} ${lastName}`.trim();

export interface SignUpFormViewProps {
  onSubmit(values: SignUpForm): Promise<void>;
  error: string | null;
  isLoading?: boolean;
  loginSlot: React.ReactNode;
}

export function SignUpFormView({ onSubmit, error, isLoading = false, loginSlot }: SignUpFormViewProps) {
  const { t } = useTranslation();
  const form = useForm<SignUpForm>({
    initial: { firstName: "", lastName: "", name: "", email: "", country: "", password: "", confirmPassword: "" },
    rules: {
      firstName: fields.firstName,
      lastName: fields.lastName,
      email: fields.email,
      country: fields.country,
      password: fields.password,
      confirmPassword: fields.confirmPassword,
    },
    schema: signUpFormSchema,
    dependents: { password: ["confirmPassword"] },
  });
  const password = usePasswordVisibility();
  const confirm = usePasswordVisibility();
  const busy = isLoading || form.submitting;
  const text = (name: "firstName" | "lastName" | "email" | "confirmPassword") => bindText(form, name);
  const countryError = form.shownError("country");

  return (
    <>
      <CardHeading title={t("auth.signUp")} subtitle={t("auth.signUpSubtitle")} />
      <p className="mb-4 flex items-center justify-center gap-2 text-center text-sm">
        {t("auth.orgQuestion")}
        <Tooltip>
          <TooltipTrigger asChild>
            <span tabIndex={0} className="flex size-5 shrink-0 items-center justify-center rounded-full bg-secondary text-xs font-semibold">
              ?
            </span>
          </TooltipTrigger>
          <TooltipContent>{t("auth.orgTooltip")}</TooltipContent>
        </Tooltip>
      </p>
      <SignInForm error={error} onSubmit={() => void form.submit((values) => onSubmit({ ...values, name: fullNameOf(values.firstName, values.lastName) }))}>
        <div className="grid grid-cols-2 gap-3">
          <TextField {...text("firstName")} autoComplete="given-name" label={t("auth.firstName")} placeholder={t("auth.firstName")} hint={t("auth.firstNameTooltip")} />
          <TextField {...text("lastName")} autoComplete="family-name" label={t("auth.lastName")} placeholder={t("auth.lastName")} hint={t("auth.lastNameTooltip")} />
        </div>
        <EmailField {...text("email")} hint={t("auth.emailSignupTooltip")} />
        <div>
          <Select
            value={form.values.country === "" ? undefined : form.values.country}
            onValueChange={(value) => form.setValue("country", value)}
            onOpenChange={(open) => {
              if (!open) form.blur("country");
            }}
          >
            <SelectTrigger
              id="country"
              className="w-full"
              aria-label={t("auth.country")}
              aria-invalid={countryError ? true : undefined}
              aria-describedby={countryError ? "country-error" : undefined}
            >
              <SelectValue placeholder={t("auth.country")} />
            </SelectTrigger>
            <SelectContent>
              <CountryOptions />
            </SelectContent>
          </Select>
          <FieldError name="country" message={countryError} />
        </div>
        <TextField
          name="password"
          type={password.type}
          autoComplete="new-password"
          label={t("auth.password")}
          placeholder={t("auth.password")}
          hint={<PasswordRequirementsList value={form.values.password} />}
          value={form.values.password}
          error={form.values.password === "" ? null : form.shownError("password")}
          errorSrOnly
          onValue={(value) => form.setValue("password", value)}
          onBlurField={() => form.blur("password")}
          trailing={password.toggle}
        />
        <PasswordRequirementsAnnouncer value={form.values.password} />
        <TextField
          {...text("confirmPassword")}
          type={confirm.type}
          autoComplete="new-password"
          label={t("auth.confirmPassword")}
          placeholder={t("auth.confirmPassword")}
          hint={t("auth.confirmPasswordTooltip")}
          trailing={confirm.toggle}
        />
        <SubmitButton busy={busy} disabled={isLoading || !form.canSubmit} label={t("auth.register")} busyLabel={t("auth.creatingAccount")} />
        <PrivacyNotice actionKey="auth.actionSigningUp" />
      </SignInForm>
      <p className="mt-6 flex items-center justify-center gap-1 text-sm">
        {t("auth.alreadyHaveAccount")} {loginSlot}
      </p>
    </>
  );
}

export function SignUpPage() {
  const { t } = useTranslation();
  const { error, loading, run } = usePageRequest(log);
  const completeSignIn = useCompleteSignIn();
  usePageTitle(t("auth.pageTitleSignUp"));

  const failed = t("toast.accountCreateFailed");
  const submit = (values: SignUpForm) =>
    run(
      async () => {
        const { auth, ...user } = await signUp(values);
        completeSignIn(user, auth.accessToken, t("toast.accountCreated"));
      },
      { warning: "Sign-up failed", errorText: failed, toastText: failed },
    );

  return (
    <AuthPageShell backSlot={<BackLink to="/" label={t("auth.backToWelcome")} />}>
      <SignUpFormView
        onSubmit={submit}
        error={error}
        isLoading={loading}
        loginSlot={
          <Link to="/login" className="font-semibold text-link underline-offset-4 hover:underline">
            {t("auth.backToLogin")}
          </Link>
        }
      />
    </AuthPageShell>
  );
}
