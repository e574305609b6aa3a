import { useParams } from "@tanstack/react-router";
import { useRef } from "react";
import { useTranslation } from "react-i18next";
import { loginWithMagicLink } from "../auth/auth-api.ts";
import { createLogger } from "../core/logger.ts";
import { isDesktopShell } from "../desktop/shell-flags.ts";
import { buildMagicLinkDeepLink } from "../deep-links/parse-deep-link.ts";
import { Button } from "../ui/button.tsx";
import { Spinner } from "../ui/marks.tsx";
import { AuthPageShell } from "../ui/page-shells.tsx";
import { BackLink } from "./back-link.tsx";
import { CardHeading, FormErrorText } from "./form-parts.tsx";
import { LoginLink } from "./magic-link-page.tsx";
import { usePageRequest, useCompleteSignIn } from "./page-request.ts";
import { usePageTitle } from "./use-page-title.ts";

const log = createLogger("MagicLinkLoginPage");

export function MagicLinkLoginPage() {
  const { t } = useTranslation();
  const { token } = useParams({ strict: false }) as { token: string };
  const { error, loading, run } = usePageRequest(log);
  const completeSignIn = useCompleteSignIn();
  // A second press before the first render with the loading flag must not send again.
  const pressed = useRef(false);
  usePageTitle(t("auth.pageTitleMagicLinkLogin"));

  const continueHere = async () => {
    if (pressed.current) return;
    pressed.current = true;
    await run(
      async () => {
        const answer = await loginWithMagicLink(token);
        completeSignIn(answer.self, answer.accessToken, t("toast.welcomeBack"), { replace: true });
      },
      { warning: "Magic link login failed", errorText: t("auth.magicLinkLoginFailed"), toastText: t("toast.magicLinkFailed") },
    );
    pressed.current = false;
  };

  const continueButton = (variant: "default" | "outline") => (
    <Button size="lg" variant={variant} className="w-full" disabled={loading} aria-busy={loading || undefined} onClick={() => void continueHere()}>
      {loading ? t("auth.loggingIn") : t("auth.continueInBrowser")}
    </Button>
  );

  return (
    <AuthPageShell backSlot={<BackLink to="/login" label={t("auth.backToLogin")} />}>
      <CardHeading title={t("auth.magicLinkLoginTitle")} subtitle={t("auth.magicLinkLoginSubtitle")} />
      <div className="flex flex-col gap-3">
        <FormErrorText text={error} />
        {isDesktopShell ? (
          continueButton("default")
        ) : (
          <>
            <Button asChild size="lg" className="h-14 w-full text-base">
              <a href={buildMagicLinkDeepLink(token)}>{t("auth.openDesktopApplication")}</a>
            </Button>
            {continueButton("outline")}
          </>
        )}
        {loading && (
          <p aria-live="polite" className="flex items-center justify-center gap-2 text-sm text-muted-foreground">
            <Spinner className="size-4" />
            {t("auth.loggingIn")}
          </p>
        )}
      </div>
      <p className="mt-6 text-center text-sm">
        <LoginLink />
      </p>
    </AuthPageShell>
  );
}
