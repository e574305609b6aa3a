// The deep-link hook that the root of every window runs; only the main window acts on links.
// It starts again whenever the sign-in or the display language changes, so handling always
// sees the current state.
import { useEffect, useRef } from "react";
import { toast } from "sonner";
import { loginWithMagicLink } from "../auth/auth-api.ts";
import { useAuthStore } from "../auth/auth-store.ts";
import { t } from "../../i18n/index.ts";
import { currentWindowLabel } from "../desktop/index.ts";
import { useUiPreferencesStore } from "../stores/ui-preferences-store.ts";
import { getInitialDeepLink, subscribeToDeepLinks } from "./deep-link-source.ts";
import { handleDeepLink, type DeepLinkDeps, type DeepLinkNotifier } from "./handle-deep-link.ts";

export interface DeepLinkHandlerOptions {
  /** The router's navigation to an application path. */
  navigate: (path: string) => void;
  /** The toasts; the application toaster unless a caller gives its own. */
  notify?: DeepLinkNotifier;
}

const toaster: DeepLinkNotifier = {
  info: (text) => void toast.info(text),
  success: (text) => void toast.success(text),
  error: (text) => void toast.error(text),
};

export function useDeepLinkHandler({ navigate, notify = toaster }: DeepLinkHandlerOptions): void {
  const isAuthenticated = useAuthStore((state) => state.isAuthenticated);
  const displayLanguage = useUiPreferencesStore((state) => state.displayLanguage);
  // Callers may pass new functions on every render; that alone must not read the link again.
  const latest = useRef({ navigate, notify });
  latest.current = { navigate, notify };

  useEffect(() => {
    const label = currentWindowLabel();
    if (label !== null && label !== "main") return;
    let active = true;
    const deps: DeepLinkDeps = {
      navigate: (path) => latest.current.navigate(path),
      notify: {
        info: (text) => latest.current.notify.info(text),
        success: (text) => latest.current.notify.success(text),
        error: (text) => latest.current.notify.error(text),
      },
      translate: (key) => t(key),
      isSignedIn: () => useAuthStore.getState().isAuthenticated,
      loginWithMagicLink,
      setAuth: (user, accessToken) => useAuthStore.getState().setAuth(user, accessToken),
    };
    const stop = subscribeToDeepLinks((received) => {
      if (active) void handleDeepLink(received, "event", deps);
    });
    void getInitialDeepLink().then((received) => {
      if (active && received) void handleDeepLink(received, "current", deps);
    });
    return () => {
      active = false;
      stop();
    };
  }, [isAuthenticated, displayLanguage]);
}
