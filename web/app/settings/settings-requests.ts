// The account tab's server changes, with the messages the tab shows for a refusal.
import { isApiError } from "../api/api-error.ts";
import { changePassword, updateLocation } from "../auth/auth-api.ts";
import { useAuthStore } from "../auth/auth-store.ts";
import { saveUser, tokensRemembered } from "../auth/token-storage.ts";
import { createLogger } from "../core/logger.ts";
import type { CountryCode } from "../records/user.ts";

const log = createLogger("Settings");

export const PASSWORD_REFUSALS: Readonly<Record<number, string>> = {
  401: "Your current password is incorrect.",
  403: "Your current password is incorrect.",
  400: "The new password doesn't meet the requirements.",
  429: "Too many attempts. Please wait and try again.",
};

const text = (value: unknown): string | undefined => (typeof value === "string" && value.trim() !== "" ? value : undefined);

/** The server's own explanation in an error answer: a non-empty `message`, else `error`. */
export function serverMessage(error: unknown): string | undefined {
  if (!isApiError(error) || typeof error.body !== "object" || error.body === null) return undefined;
  const body = error.body as Record<string, unknown>;
  return text(body.message) ?? text(body.error);
}

export async function changePasswordOrExplain(current: string, next: string, send = changePassword): Promise<void> {
  try {
    await send(current, next);
  } catch (error) {
    const message = serverMessage(error) ?? (isApiError(error) ? PASSWORD_REFUSALS[error.status] : undefined);
    throw message === undefined ? error : new Error(message);
  }
}

/**
 * Sends the new country, then keeps it in the signed-in user both in this window and in the
 * stored sign-in, so the next start shows it as well.
 */
export async function updateLocationAndKeep(country: CountryCode, send = updateLocation): Promise<void> {
  try {
    await send(country);
  } catch (error) {
    const message = serverMessage(error);
    throw message === undefined ? error : new Error(message);
  }
  const user = useAuthStore.getState().user;
  if (!user) return;
  const updated = { ...user, location: country };
  useAuthStore.getState().updateUser(updated);
  try {
    await saveUser(updated, tokensRemembered());
  } catch (error) {
    log.warn("The new location could not be kept with the stored sign-in", error);
  }
}
