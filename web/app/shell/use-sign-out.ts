// The user's own sign-out as every screen runs it behind the logout guard: sign out, say so, and
// open the welcome page.
import { useNavigate } from "@tanstack/react-router";
import { useCallback } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useAuthStore } from "../auth/auth-store.ts";
import { createLogger } from "../core/logger.ts";
import type { SignOut } from "../wipe/logout-guard.tsx";

const log = createLogger("SignOut");

/** Whose recordings the logout guard counts. */
export const signedInUserId = () => useAuthStore.getState().user?.id ?? null;

export function useSignOut(): SignOut {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return useCallback(
    async (options) => {
      try {
        await useAuthStore.getState().logout(options);
        toast.success(t("toast.signedOut"));
      } catch (error) {
        log.error("Sign-out left the stored sign-in behind", error);
        toast.error(t("toast.signOutIncomplete"));
      }
      void navigate({ to: "/" });
    },
    [navigate, t],
  );
}
