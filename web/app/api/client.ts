// The one way the interface talks to the Vantrel HTTP API: the base URL, the bearer token,
// one renewal and one retry on a rejected token, ApiError for every unsuccessful answer, and
// failure logs with token-shaped parts of the path hidden.
import { createLogger } from "../core/logger.ts";
import { redactUrlForLog } from "../core/redact-url.ts";
import { clearStoredSignIn, getAuthGeneration, isExpired, loadTokens } from "./token-source.ts";
import { ApiError } from "./api-error.ts";
import { fireAuthFailure, onAuthFailure, resetAuthFailure } from "./auth-failure.ts";
import { getApiBaseUrl, setApiBaseUrl } from "./base-url.ts";
import { getValidAccessToken, refreshAccessToken, renewAccessToken, tokenForRequest } from "./renewal.ts";

const log = createLogger("HTTP");

export interface ApiRequestOptions {
  method?: string;
  /** Any JSON value; absent means no body. */
  body?: unknown;
  headers?: Record<string, string>;
  authenticated?: boolean;
  signal?: AbortSignal;
  /** Statuses that fail without an error log. */
  expectedStatuses?: readonly number[];
}

export const STREAM_EMIT_INTERVAL_MS = 150;

type Send = (token: string | null) => Promise<Response>;

const isOk = (response: Response) => response.status >= 200 && response.status < 300;

function withBearer(headers: Record<string, string>, token: string | null): Record<string, string> {
  return token === null ? headers : { ...headers, Authorization: `Bearer ${token}` };
}

async function parseBody(response: Response, warning: string): Promise<unknown> {
  try {
    const text = await response.text();
    return text === "" ? null : (JSON.parse(text) as unknown);
  } catch {
    log.warn(warning);
    return null;
  }
}

/** Sends with the current token; a 401 gets one renewal and one retry, then ends the sign-in. */
async function sendAuthenticated(send: Send): Promise<Response> {
  const generation = getAuthGeneration();
  const first = await tokenForRequest();
  if (first.kind === "unavailable") throw first.error;
  let response = await send(first.accessToken);
  if (response.status !== 401) return response;

  // A sign-out (or another sign-in) happened while this request was out: its 401 says nothing
  // about the current sign-in, and renewing now would only touch someone else's tokens.
  if (getAuthGeneration() === generation) {
    // Another request renewed after this one was sent: its token is the answer. Renewing again
    // would revoke that one under a service that keeps only the newest token valid.
    const stored = await loadTokens().catch(() => null);
    const newer = stored && stored.accessToken !== first.accessToken && !isExpired(stored.accessTokenExpiresAt);
    if (stored && newer && getAuthGeneration() === generation) {
      response = await send(stored.accessToken);
      if (response.status !== 401) return response;
    } else {
      const renewal = await renewAccessToken();
      // The service could not be asked: the sign-in may be fine, so it stays and the caller
      // sees its own request's 401.
      if (renewal.kind === "unavailable") return response;
      if (renewal.kind === "renewed") {
        response = await send(renewal.accessToken);
        if (response.status !== 401) return response;
      }
    }
  }

  if (getAuthGeneration() === generation) {
    log.warn("Authenticated request rejected after refresh; forcing logout");
    try {
      await clearStoredSignIn();
    } catch (error) {
      log.warn("Failed to clear stored tokens", error);
    }
    fireAuthFailure();
  } else {
    log.warn("Ignoring a 401 from a request issued before the session ended");
  }
  return response;
}

export async function apiRequest(path: string, options: ApiRequestOptions = {}): Promise<Response> {
  const method = options.method ?? "GET";
  const headers: Record<string, string> = { ...options.headers };
  if (options.body !== undefined) headers["Content-Type"] = "application/json";
  const body = options.body === undefined ? undefined : JSON.stringify(options.body);
  const send: Send = (token) => fetch(getApiBaseUrl() + path, { method, headers: withBearer(headers, token), body, signal: options.signal });

  const response = options.authenticated === false ? await send(null) : await sendAuthenticated(send);
  if (isOk(response)) return response;
  const errorBody = await parseBody(response, "Failed to parse error response body as JSON");
  if (!options.expectedStatuses?.includes(response.status)) {
    log.error(`${method} ${redactUrlForLog(path)} failed with ${response.status}`, errorBody);
  }
  throw new ApiError(response.status, errorBody);
}

/** The parsed JSON answer; nothing for 204; a 2xx answer that is no JSON fails. */
export async function apiJson<T = unknown>(path: string, options: ApiRequestOptions = {}): Promise<T> {
  const response = await apiRequest(path, options);
  if (response.status === 204) return undefined as T;
  return (await response.json()) as T;
}

/** A streamed text answer; `onText` gets the whole text so far, at most every 150 ms and at the end. */
export async function apiStreamPost(
  path: string,
  body: unknown,
  onText: (text: string) => void,
  options: { signal?: AbortSignal } = {},
): Promise<string> {
  const response = await apiRequest(path, { method: "POST", body, signal: options.signal });
  const reader = response.body?.getReader();
  if (!reader) {
    log.error(`POST ${redactUrlForLog(path)} (stream) returned no response body`);
    throw new ApiError(response.status, null);
  }
  const decoder = new TextDecoder();
  let text = "";
  let emittedLength = -1;
  let lastEmit = -Infinity;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    text += decoder.decode(value, { stream: true });
    const now = Date.now();
    if (now - lastEmit >= STREAM_EMIT_INTERVAL_MS) {
      lastEmit = now;
      emittedLength = text.length;
      onText(text);
    }
  }
  text += decoder.decode();
  if (text.length !== emittedLength) onText(text);
  return text;
}

/** An authenticated POST of a raw body whose answer is a blob. */
export async function apiBlobPost(path: string, body: Blob | BufferSource, contentType: string): Promise<Blob> {
  const send: Send = (token) =>
    fetch(getApiBaseUrl() + path, { method: "POST", headers: withBearer({ "Content-Type": contentType }, token), body });
  const response = await sendAuthenticated(send);
  if (!isOk(response)) {
    const errorBody = await parseBody(response, "Failed to parse blob error response as JSON");
    log.error(`POST ${redactUrlForLog(path)} (blob) failed with ${response.status}`, errorBody);
    throw new ApiError(response.status, errorBody);
  }
  return response.blob();
}

export { ApiError, getApiBaseUrl, getValidAccessToken, onAuthFailure, refreshAccessToken, resetAuthFailure, setApiBaseUrl };

/** The client as one object, for modules that take it as a dependency. */
export const ApiClient = {
  setApiBaseUrl,
  getApiBaseUrl,
  apiRequest,
  apiJson,
  apiStreamPost,
  apiBlobPost,
  onAuthFailure,
  resetAuthFailure,
  refreshAccessToken,
  getValidAccessToken,
} as const;
