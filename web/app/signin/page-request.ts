// The request state every sign-in page keeps: an error text shown above the form, a loading
// flag, and the one way a failure is reported (a warning in the log, the page's text, a toast).
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { toast } from "sonner";
import { useAuthStore } from "../auth/auth-store.ts";
import type { Logger } from "../core/logger.ts";
import type { UserRecord } from "../records/user.ts";

export interface RequestFailure {
  warning: string;
  errorText: string;
  toastText?: string;
}

export function usePageRequest(log: Logger) {
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const run = async (work: () => Promise<void>, failure: RequestFailure): Promise<void> => {
    setError(null);
    setLoading(true);
    try {
      await work();
    } catch (thrown) {
      log.warn(failure.warning, thrown);
      setError(failure.errorText);
      if (failure.toastText) toast.error(failure.toastText);
    } finally {
      setLoading(false);
    }
  };
  return { error, setError, loading, run };
}

/**
 * Hands the signed-in user to the auth store, says so, and opens the dashboard. `replace` takes
 * the current page out of the history (a one-time link must not stay one Back press away).
 */
export function useCompleteSignIn() {
  const navigate = useNavigate();
  return (user: UserRecord, accessToken: string, message: string, { replace = false }: { replace?: boolean } = {}) => {
    useAuthStore.getState().setAuth(user, accessToken);
    toast.success(message);
    void navigate({ to: "/dashboard", replace });
  };
}
