// The route guards. They read the auth store as it stands; the root mounts the router only
// after the stored sign-in has been restored, so a guard never sees a half-restored state.
import { redirect } from "@tanstack/react-router";
import { useAuthStore, waitForAuthInitialisation } from "../auth/auth-store.ts";
import { isInstructor } from "../auth/roles.ts";

const settled = () => !useAuthStore.getState().isInitialising;
const signedIn = () => useAuthStore.getState().isAuthenticated;

export function guestGuard(): void {
  if (settled() && signedIn()) throw redirect({ to: "/dashboard" });
}

export function signedInGuard(): void {
  if (settled() && !signedIn()) throw redirect({ to: "/" });
}

export async function podiumGuard(): Promise<void> {
  await waitForAuthInitialisation();
  const { isAuthenticated, user } = useAuthStore.getState();
  if (!isAuthenticated) throw redirect({ to: "/" });
  if (!isInstructor(user)) throw redirect({ to: "/dashboard" });
}
