// Watches the refresh token's remaining time while a user is signed in: one warning in the last
// five minutes, and a sign-out that keeps unsent recordings once it has run out.
import { useEffect, useRef } from "react";
import { toast } from "sonner";
import { refreshTokenTimeLeft } from "../auth/token-storage.ts";
import { createLogger } from "../core/logger.ts";

const log = createLogger("SessionExpiry");

export const EXPIRY_CHECK_INTERVAL_MS = 60_000;
export const EXPIRY_WARNING_THRESHOLD_MS = 300_000;
export const EXPIRY_WARNING_DURATION_MS = 15_000;

export function expiryWarningText(msLeft: number): string {
  const minutes = Math.ceil(msLeft / 60_000);
  return `Your session expires in ${minutes} ${minutes === 1 ? "minute" : "minutes"}. Save your work to avoid losing progress.`;
}

export function useSessionExpiryWatch(onExpired: () => void): void {
  const expired = useRef(onExpired);
  expired.current = onExpired;

  useEffect(() => {
    let warned = false;
    let live = true;
    const check = async () => {
      let left: number | null;
      try {
        left = await refreshTokenTimeLeft();
      } catch (error) {
        log.warn("Could not read the sign-in's expiry", error);
        return;
      }
      if (!live || left === null) return;
      if (left <= 0) {
        live = false;
        expired.current();
      } else if (left <= EXPIRY_WARNING_THRESHOLD_MS) {
        if (!warned) toast.warning(expiryWarningText(left), { duration: EXPIRY_WARNING_DURATION_MS });
        warned = true;
      } else {
        warned = false;
      }
    };
    void check();
    const timer = setInterval(() => void check(), EXPIRY_CHECK_INTERVAL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);
}
