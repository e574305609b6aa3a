// The request and answer shapes that the fake service's routes work with.
import type { IncomingHttpHeaders } from "node:http";

export interface ApiRequest {
  method: string;
  /** The path below the API base ("/auth/login"), without the query. */
  path: string;
  query: URLSearchParams;
  /** Named parts of the route pattern (":id" → params.id). */
  params: Record<string, string>;
  headers: IncomingHttpHeaders;
  /** The parsed JSON body, or undefined when the body was not JSON. */
  body: unknown;
  rawBody: Buffer;
}

export interface ApiAnswer {
  status: number;
  /** JSON-serialised unless `raw` is given. */
  body?: unknown;
  raw?: Buffer | string;
  /** Written piece by piece, `intervalMs` apart, as a streamed body (after `raw`, if any). */
  chunks?: { pieces: readonly string[]; intervalMs: number };
  headers?: Record<string, string>;
}

/** Thrown by a route to answer with an error status. */
export class HttpError extends Error {
  readonly status: number;
  readonly body: unknown;
  constructor(status: number, message: string, extra: Record<string, unknown> = {}) {
    super(message);
    this.status = status;
    this.body = { status: "error", message, ...extra };
  }
}

/** A success envelope: `status` "success" and `data`, plus `meta` for lists. */
export function ok(data: unknown, meta?: unknown, status = 200): ApiAnswer {
  return { status, body: meta === undefined ? { status: "success", data } : { status: "success", data, meta } };
}

export function noContent(): ApiAnswer {
  return { status: 204 };
}

export function fail(status: number, message: string, extra: Record<string, unknown> = {}): ApiAnswer {
  return { status, body: { status: "error", message, ...extra } };
}
