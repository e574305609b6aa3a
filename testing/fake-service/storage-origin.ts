// The file storage that presigned URLs point at: a second loopback port serving stored objects
// by signed, expiring URL, with byte ranges (206, Content-Range) and CORS that exposes the
// length and range headers. A switch leaves Content-Length out (chunked answers), as some
// storage gateways do.
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";
import { readFile } from "node:fs/promises";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import type { CorsPolicy } from "./cors.ts";

export const DEFAULT_URL_TTL_MS = 15 * 60 * 1000;

export interface StoredObject {
  contentType: string;
  /** The bytes, or a file to read them from (made lazily, e.g. by testing/media). */
  bytes: Buffer | (() => Promise<string | Buffer>);
}

export interface StorageRequest {
  method: string;
  key: string;
  range: string | null;
  status: number;
}

export interface StorageOrigin {
  readonly origin: string;
  put(key: string, object: StoredObject): void;
  has(key: string): boolean;
  /** A URL of the object that works until the service clock passes now + ttl. */
  urlFor(key: string, ttlMs?: number): string;
  /** True: answers carry no Content-Length (chunked). */
  omitContentLength(omit: boolean): void;
  requests(): StorageRequest[];
  clearRequests(): void;
  clear(): void;
  stop(): Promise<void>;
}

const RANGE = /^bytes=(\d*)-(\d*)$/;

/** The byte span a Range header asks for within `size` bytes, "unsatisfiable", or null for the whole. */
export function parseRange(header: string | undefined, size: number): { start: number; end: number } | "unsatisfiable" | null {
  if (header === undefined) return null;
  const match = RANGE.exec(header.trim());
  if (!match || (match[1] === "" && match[2] === "")) return null;
  let start: number;
  let end: number;
  if (match[1] === "") {
    const suffix = Number(match[2]);
    if (suffix === 0) return "unsatisfiable";
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === "" ? size - 1 : Math.min(Number(match[2]), size - 1);
  }
  if (start >= size || start > end) return "unsatisfiable";
  return { start, end };
}

export async function startStorageOrigin(options: { host: string; cors: CorsPolicy; now: () => number }): Promise<StorageOrigin> {
  const secret = randomBytes(32);
  const objects = new Map<string, StoredObject>();
  const cache = new Map<string, Promise<Buffer>>();
  let log: StorageRequest[] = [];
  let omitLength = false;

  const sign = (key: string, expires: number) => createHmac("sha256", secret).update(`${key}\n${expires}`).digest("hex");
  const validSignature = (key: string, expires: number, signature: string) => {
    const wanted = Buffer.from(sign(key, expires));
    const given = Buffer.from(signature);
    return wanted.length === given.length && timingSafeEqual(wanted, given);
  };

  function bytesOf(key: string, object: StoredObject): Promise<Buffer> {
    let bytes = cache.get(key);
    if (!bytes) {
      const source = object.bytes;
      bytes = Buffer.isBuffer(source)
        ? Promise.resolve(source)
        : source().then((made) => (Buffer.isBuffer(made) ? made : readFile(made)));
      bytes.catch(() => cache.delete(key));
      cache.set(key, bytes);
    }
    return bytes;
  }

  function cors(request: IncomingMessage, response: ServerResponse): void {
    const origin = request.headers.origin;
    if (typeof origin !== "string" || !options.cors.isAllowed(origin)) return;
    response.setHeader("Access-Control-Allow-Origin", origin);
    response.setHeader("Vary", "Origin");
    response.setHeader("Access-Control-Expose-Headers", "Content-Length, Content-Range, Accept-Ranges, Content-Type");
  }

  async function answer(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const method = (request.method ?? "GET").toUpperCase();
    const url = new URL(request.url ?? "/", "http://storage.invalid");
    const key = decodeURIComponent(url.pathname.replace(/^\/objects\//, ""));
    const range = typeof request.headers.range === "string" ? request.headers.range : null;
    const finish = (status: number, body?: Buffer | string) => {
      response.statusCode = status;
      log.push({ method, key, range, status });
      if (body === undefined || method === "HEAD") response.end();
      else response.end(body);
    };

    cors(request, response);
    if (method === "OPTIONS") {
      response.setHeader("Access-Control-Allow-Methods", "GET, HEAD, OPTIONS");
      response.setHeader("Access-Control-Allow-Headers", "Range");
      finish(204);
      return;
    }
    if (method !== "GET" && method !== "HEAD") return finish(405, "Method not allowed");

    const expires = Number(url.searchParams.get("expires"));
    const signature = url.searchParams.get("signature") ?? "";
    const object = objects.get(key);
    if (!url.pathname.startsWith("/objects/") || !Number.isFinite(expires) || !validSignature(key, expires, signature)) return finish(403, "Signature does not match");
    if (options.now() >= expires) return finish(403, "Request has expired");
    if (!object) return finish(404, "No such object");

    const bytes = await bytesOf(key, object);
    response.setHeader("Content-Type", object.contentType);
    response.setHeader("Accept-Ranges", "bytes");
    const span = parseRange(range ?? undefined, bytes.length);
    if (span === "unsatisfiable") {
      response.setHeader("Content-Range", `bytes */${bytes.length}`);
      return finish(416);
    }
    const part = span === null ? bytes : bytes.subarray(span.start, span.end + 1);
    if (span !== null) response.setHeader("Content-Range", `bytes ${span.start}-${span.end}/${bytes.length}`);
    const status = span === null ? 200 : 206;
    if (omitLength && method === "GET") {
      // A write before the end makes Node answer chunked, with no Content-Length.
      response.statusCode = status;
      log.push({ method, key, range, status });
      response.write(part);
      response.end();
      return;
    }
    response.setHeader("Content-Length", String(part.length));
    finish(status, part);
  }

  const server: Server = createServer((request, response) => {
    answer(request, response).catch((error: unknown) => {
      process.stderr.write(`fake-service storage: ${String(error)}\n`);
      if (!response.headersSent) {
        response.statusCode = 500;
        response.end();
      } else response.destroy();
    });
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, options.host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const { port } = server.address() as AddressInfo;
  const origin = `http://${options.host.includes(":") ? `[${options.host}]` : options.host}:${port}`;

  return {
    origin,
    put: (key, object) => {
      objects.set(key, object);
      cache.delete(key);
    },
    has: (key) => objects.has(key),
    urlFor: (key, ttlMs = DEFAULT_URL_TTL_MS) => {
      const expires = options.now() + ttlMs;
      return `${origin}/objects/${encodeURIComponent(key)}?expires=${expires}&signature=${sign(key, expires)}`;
    },
    omitContentLength: (omit) => {
      omitLength = omit;
    },
    requests: () => [...log],
    clearRequests: () => {
      log = [];
    },
    clear: () => {
      objects.clear();
      cache.clear();
      log = [];
      omitLength = false;
    },
    stop: () =>
      new Promise<void>((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
