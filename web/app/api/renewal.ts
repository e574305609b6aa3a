// Renewing the access token: one renewal at a time for the current sign-in, shared by every
// request that meets an expired or rejected token.
//
// The outcome tells a rejected renewal (the server refused the refresh token, or answered
// nonsense: the sign-in is over) from an unavailable one (network failure, 5xx: the sign-in may
// well be fine, so the tokens are kept and only this request fails; a wifi drop must not sign the
// user out and wipe local data).
import { createLogger } from "../core/logger.ts";
import { refreshAnswerSchema } from "../records/tokens.ts";
import { getAuthGeneration, isExpired, loadTokens, saveTokens, tokensRemembered } from "./token-source.ts";
import { ApiError } from "./api-error.ts";
import { resetAuthFailure } from "./auth-failure.ts";
import { getApiBaseUrl } from "./base-url.ts";

const log = createLogger("HTTP");

export const REFRESH_PATH = "/auth/refresh";

export type RenewalOutcome =
  | { kind: "renewed"; accessToken: string }
  /** No tokens, refused or malformed: the stored sign-in is unusable. */
  | { kind: "rejected" }
  /** Network failure or server error: the stored sign-in stays; the request fails with `error`. */
  | { kind: "unavailable"; error: unknown };

let inFlight: { generation: number; outcome: Promise<RenewalOutcome> } | null = null;

async function readJson(response: Response): Promise<unknown> {
  const text = await response.text();
  return text === "" ? null : (JSON.parse(text) as unknown);
}

async function parseOrNull(response: Response): Promise<unknown> {
  try {
    return await readJson(response);
  } catch {
    return null;
  }
}

async function renew(generation: number): Promise<RenewalOutcome> {
  const tokens = await loadTokens().catch((error: unknown) => {
    log.warn("Silent token refresh failed", error);
    return null;
  });
  if (!tokens) return { kind: "rejected" };

  let response: Response;
  try {
    response = await fetch(getApiBaseUrl() + REFRESH_PATH, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ refreshToken: tokens.refreshToken }),
    });
  } catch (error) {
    log.warn("Silent token refresh failed", error);
    return { kind: "unavailable", error };
  }

  if (response.status >= 500) {
    log.warn("Silent token refresh failed", response.status);
    return { kind: "unavailable", error: new ApiError(response.status, await parseOrNull(response)) };
  }
  if (response.status < 200 || response.status >= 300) {
    log.warn("Silent token refresh failed", response.status);
    return { kind: "rejected" };
  }

  let body: unknown;
  try {
    body = await readJson(response);
  } catch (error) {
    // The connection may drop while the body is read: that is the network, not a refusal.
    if (!(error instanceof SyntaxError)) {
      log.warn("Silent token refresh failed", error);
      return { kind: "unavailable", error };
    }
    log.warn("Silent token refresh failed", error);
    return { kind: "rejected" };
  }
  const parsed = refreshAnswerSchema.safeParse(body);
  if (!parsed.success) {
    log.warn("Silent token refresh returned an unexpected shape");
    return { kind: "rejected" };
  }

  if (getAuthGeneration() !== generation) {
    log.warn("Discarding refreshed tokens: the session ended while the refresh was in flight");
    return { kind: "rejected" };
  }
  try {
    await saveTokens(parsed.data.data, tokensRemembered());
  } catch (error) {
    log.warn("Silent token refresh failed", error);
    return { kind: "rejected" };
  }
  resetAuthFailure();
  return { kind: "renewed", accessToken: parsed.data.data.accessToken };
}

/** The renewal for the current sign-in: the one in flight for it, or a new one. */
export function renewAccessToken(): Promise<RenewalOutcome> {
  const generation = getAuthGeneration();
  if (inFlight && inFlight.generation === generation) return inFlight.outcome;
  const entry = { generation, outcome: renew(generation) };
  inFlight = entry;
  void entry.outcome.finally(() => {
    if (inFlight === entry) inFlight = null;
  });
  return entry.outcome;
}

/** The new access token, or null when the renewal did not succeed. */
export async function refreshAccessToken(): Promise<string | null> {
  const outcome = await renewAccessToken();
  return outcome.kind === "renewed" ? outcome.accessToken : null;
}

export type TokenForRequest = { kind: "token"; accessToken: string | null } | { kind: "unavailable"; error: unknown };

/** The token to send: the stored one, renewed first when expired; null without a complete set. */
export async function tokenForRequest(): Promise<TokenForRequest> {
  const tokens = await loadTokens();
  if (!tokens) return { kind: "token", accessToken: null };
  if (!isExpired(tokens.accessTokenExpiresAt)) return { kind: "token", accessToken: tokens.accessToken };
  const outcome = await renewAccessToken();
  if (outcome.kind === "unavailable") return outcome;
  return { kind: "token", accessToken: outcome.kind === "renewed" ? outcome.accessToken : null };
}

export async function getValidAccessToken(): Promise<string | null> {
  const found = await tokenForRequest();
  return found.kind === "token" ? found.accessToken : null;
}
