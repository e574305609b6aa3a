// What a deep link does in the main window. The current link is read again whenever the
// sign-in changes, so each link remembers that it was handled: a magic link that started the
// app must not sign in again after a later sign-out, nor a payment toast repeat. A session link
// that met a signed-out window stays pending, and opens once the user has signed in.
import { createLogger } from "../core/logger.ts";
import type { SignInAnswer } from "../records/tokens.ts";
import type { UserRecord } from "../records/user.ts";
import { redactDeepLink } from "./parse-deep-link.ts";
import type { ReceivedDeepLink } from "./deep-link-source.ts";

const log = createLogger("DeepLinks");

export interface DeepLinkNotifier {
  info(text: string): void;
  success(text: string): void;
  error(text: string): void;
}

export interface DeepLinkDeps {
  navigate(path: string): void;
  notify: DeepLinkNotifier;
  translate(key: string): string;
  isSignedIn(): boolean;
  loginWithMagicLink(token: string): Promise<SignInAnswer["data"]>;
  setAuth(user: UserRecord, accessToken: string): void;
}

export type DeepLinkOrigin = "current" | "event";

const handledLinks = new Set<string>();

/** Forgets which links were handled (tests; a page run keeps them). */
export function forgetHandledDeepLinks(): void {
  handledLinks.clear();
}

async function redeemMagicLink(token: string, deps: DeepLinkDeps): Promise<void> {
  // Redeeming while someone is signed in would switch accounts under them, and the owner check
  // of the new sign-in would then wipe the first user's unsent recordings.
  if (deps.isSignedIn()) {
    log.warn("Ignoring a magic link that arrived while a user is signed in");
    deps.navigate("/dashboard");
    return;
  }
  try {
    const answer = await deps.loginWithMagicLink(token);
    deps.setAuth(answer.self, answer.accessToken);
    deps.notify.success(deps.translate("toast.welcomeBack"));
    deps.navigate("/dashboard");
  } catch (error) {
    log.warn("Magic link login failed", error);
    deps.notify.error(deps.translate("toast.magicLinkFailed"));
    deps.navigate("/login");
  }
}

function reportPayment(status: string | null, deps: DeepLinkDeps): void {
  if (status === "succeeded") deps.notify.success(deps.translate("toast.paymentConfirmed"));
  else if (status === "failed") deps.notify.error(deps.translate("toast.paymentFailed"));
  else deps.notify.info(deps.translate("toast.paymentProcessing"));
  deps.navigate(deps.isSignedIn() ? "/dashboard" : "/");
}

export async function handleDeepLink({ url, link }: ReceivedDeepLink, origin: DeepLinkOrigin, deps: DeepLinkDeps): Promise<void> {
  // A fresh event is a new click and always counts; the current link is only handled once.
  if (origin === "current" && handledLinks.has(url)) return;
  switch (link.type) {
    case "session":
      if (!deps.isSignedIn()) {
        deps.notify.info(deps.translate("toast.loginToOpenSession"));
        deps.navigate("/");
        return;
      }
      handledLinks.add(url);
      deps.navigate(`/session/${encodeURIComponent(link.sessionId)}`);
      return;
    case "magic-link":
      handledLinks.add(url);
      await redeemMagicLink(link.token, deps);
      return;
    case "stripe-return":
      handledLinks.add(url);
      reportPayment(link.redirectStatus, deps);
      return;
    case "unknown":
      handledLinks.add(url);
      log.warn(`Received deep link with unknown shape: ${redactDeepLink(url)}`);
  }
}
