// CORS for the app's origin. Allowed: every loopback http(s) origin (the dev server, the test
// app server), the origins given with allow(), or any origin when "*" was given.
import type { IncomingMessage, ServerResponse } from "node:http";

const LOOPBACK_ORIGIN = /^https?:\/\/(?:127(?:\.\d{1,3}){3}|localhost|\[::1\])(?::\d+)?$/i;

export class CorsPolicy {
  private readonly origins = new Set<string>();
  private anyOrigin = false;

  /** Answers exactly the loopback origins and `origins` from now on. */
  resetTo(origins: readonly string[]): void {
    this.origins.clear();
    this.anyOrigin = false;
    for (const origin of origins) this.allow(origin);
  }

  allow(origin: string): void {
    if (origin === "*") this.anyOrigin = true;
    else this.origins.add(origin.replace(/\/+$/, ""));
  }

  isAllowed(origin: string): boolean {
    return this.anyOrigin || this.origins.has(origin) || LOOPBACK_ORIGIN.test(origin);
  }

  /** Adds the CORS answer headers for an allowed origin; answers whether the origin is allowed. */
  apply(request: IncomingMessage, response: ServerResponse): boolean {
    const origin = request.headers.origin;
    if (typeof origin !== "string" || !this.isAllowed(origin)) return false;
    response.setHeader("Access-Control-Allow-Origin", origin);
    response.setHeader("Vary", "Origin");
    response.setHeader("Access-Control-Expose-Headers", "ETag, Content-Length, Content-Type");
    return true;
  }

  /** Answers a preflight request (204 with the allowed methods and headers). */
  answerPreflight(request: IncomingMessage, response: ServerResponse): void {
    if (this.apply(request, response)) {
      response.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      const asked = request.headers["access-control-request-headers"];
      response.setHeader("Access-Control-Allow-Headers", typeof asked === "string" && asked !== "" ? asked : "Content-Type, Authorization");
      response.setHeader("Access-Control-Max-Age", "600");
    }
    response.statusCode = 204;
    response.end();
  }
}
