// Who is signed in, in this window: restored from token storage at start, set by the sign-in
// pages, cleared by the user's own sign-out and by the forced sign-out after a rejected token.
import { create } from "zustand";
import { createLogger } from "../core/logger.ts";
import { onAuthFailure, resetAuthFailure } from "../api/client.ts";
import type { UserRecord } from "../records/user.ts";
import { clearUserData, type WipeOptions } from "../wipe/clear-user-data.ts";
import { revokeSession } from "./auth-api.ts";
import { clearStoredSignIn, loadTokens, loadUser } from "./token-storage.ts";

const log = createLogger("AuthStore");

export const AUTH_INITIALISATION_WAIT_MS = 10_000;

export interface AuthStore {
  user: UserRecord | null;
  accessToken: string | null;
  isAuthenticated: boolean;
  isInitialising: boolean;
  setAuth(user: UserRecord, accessToken: string): void;
  /** Signed out and wiped in every case; fails with `StoredSignInNotClearedError` when the stored sign-in stays. */
  logout(options?: WipeOptions): Promise<void>;
  forceLogout(): Promise<void>;
  initialise(): Promise<void>;
  /** The signed-in user's record after a change the server accepted (location, name). */
  updateUser(user: UserRecord): void;
}

const signedOut = { user: null, accessToken: null, isAuthenticated: false } as const;

/** The sign-out ended in this window, but the stored sign-in could not be removed. */
export class StoredSignInNotClearedError extends Error {
  constructor() {
    super("The stored sign-in could not be removed");
    this.name = "StoredSignInNotClearedError";
  }
}

/** Clears the stored sign-in; a failure is logged and answered, since the sign-out goes on regardless. */
async function clearStoredSignInLogged(warning: string): Promise<boolean> {
  try {
    await clearStoredSignIn();
    return true;
  } catch (error) {
    log.warn(warning, error);
    return false;
  }
}

export const useAuthStore = create<AuthStore>()((set, get) => ({
  ...signedOut,
  isInitialising: true,

  setAuth(user, accessToken) {
    resetAuthFailure();
    set({ user, accessToken, isAuthenticated: true });
  },

  async logout(options = {}) {
    const { user, accessToken } = get();
    if (user && accessToken) {
      try {
        const tokens = await loadTokens();
        if (tokens) await revokeSession(user.id, tokens.accessToken, tokens.refreshToken);
      } catch (error) {
        log.warn("Server-side logout failed; clearing local session anyway", error);
      }
    }
    const cleared = await clearStoredSignInLogged("Failed to clear stored tokens");
    set(signedOut);
    clearUserData(options);
    if (!cleared) throw new StoredSignInNotClearedError();
  },

  async forceLogout() {
    set(signedOut);
    clearUserData({ preserveRecordings: true });
  },

  async initialise() {
    try {
      const [tokens, user] = await Promise.all([loadTokens(), loadUser()]);
      if (tokens && user) set({ user, accessToken: tokens.accessToken, isAuthenticated: true });
      else set(signedOut);
    } catch (error) {
      log.warn("Failed to restore the stored session; starting signed out", error);
      await clearStoredSignInLogged("Failed to clear the unusable stored session");
      set(signedOut);
    } finally {
      set({ isInitialising: false });
    }
  },

  updateUser(user) {
    if (get().isAuthenticated) set({ user });
  },
}));

onAuthFailure(() => void useAuthStore.getState().forceLogout());

/** Answers once the restore has settled, or after 10 s (then the caller goes on signed out). */
export function waitForAuthInitialisation(): Promise<void> {
  if (!useAuthStore.getState().isInitialising) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      unsubscribe();
      log.warn("Auth initialisation did not settle in time; continuing signed out");
      resolve();
    }, AUTH_INITIALISATION_WAIT_MS);
    const unsubscribe = useAuthStore.subscribe((state) => {
      if (state.isInitialising) return;
      clearTimeout(timer);
      unsubscribe();
      resolve();
    });
  });
}
