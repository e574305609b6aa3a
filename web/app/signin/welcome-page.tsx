import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { Button } from "../ui/button.tsx";
import { WelcomeShell } from "../ui/page-shells.tsx";
import { usePageTitle } from "./use-page-title.ts";

export function WelcomePage() {
  const { t } = useTranslation();
  usePageTitle(t("nav.brandName"));
  return (
    <WelcomeShell
      loginSlot={
        <Button asChild size="lg">
          <Link to="/login" data-testid="welcome-login">
            {t("auth.logIn")}
          </Link>
        </Button>
      }
      signUpSlot={
        <Button asChild size="lg">
          <Link to="/signup" data-testid="welcome-signup">
            {t("auth.signUp")}
          </Link>
        </Button>
      }
    />
  );
}
