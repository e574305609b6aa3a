// Links of the "vantrel" scheme: what they mean, and the two forms the interface hands out.
import { redactUrlForLog } from "../core/redact-url.ts";

export const DEEP_LINK_SCHEME = "vantrel";

export type DeepLink =
  | { type: "session"; sessionId: string }
  | { type: "magic-link"; token: string }
  | { type: "stripe-return"; paymentIntentId: string | null; redirectStatus: string | null }
  | { type: "unknown"; url: string };

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** Never fails: anything that is not a known link reads "unknown". */
export function parseDeepLink(url: string): DeepLink {
  const unknown: DeepLink = { type: "unknown", url };
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return unknown;
  }
  if (parsed.protocol !== `${DEEP_LINK_SCHEME}:`) return unknown;
  const [first] = parsed.pathname.split("/").filter((segment) => segment !== "");
  if (parsed.host === "session") return first === undefined ? unknown : { type: "session", sessionId: decodeSegment(first) };
  if (parsed.host !== "auth") return unknown;
  if (first === "magic") {
    const token = parsed.searchParams.get("token");
    return token ? { type: "magic-link", token } : unknown;
  }
  if (first === "stripe-return") {
    return { type: "stripe-return", paymentIntentId: parsed.searchParams.get("payment_intent"), redirectStatus: parsed.searchParams.get("redirect_status") };
  }
  return unknown;
}

export const buildSessionDeepLink = (sessionId: string): string => `${DEEP_LINK_SCHEME}://session/${sessionId}`;

export function buildMagicLinkDeepLink(token: string): string {
  const url = new URL(`${DEEP_LINK_SCHEME}://auth/magic`);
  url.searchParams.set("token", token);
  return url.toString();
}

/** The link with secret-looking query values hidden, for logs. */
export const redactDeepLink = (url: string): string => redactUrlForLog(url);
