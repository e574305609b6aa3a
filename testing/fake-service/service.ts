// The fake Vantrel HTTP API on loopback: the API under /api, the control route under
// /__control, CORS for the app's origin, a request log and fault switches.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import type { Duplex } from "node:stream";
import { handleControl } from "./control-routes.ts";
import { CorsPolicy } from "./cors.ts";
import type { Feature } from "./feature.ts";
import { FEATURES } from "./features/index.ts";
import { FaultSwitches, type Fault, type FaultSpec } from "./faults.ts";
import { RequestHolds, type HoldSpec, type RequestHold } from "./holds.ts";
import { HttpError, type ApiAnswer, type ApiRequest } from "./http-types.ts";
import { RequestLog, type LoggedRequest } from "./request-log.ts";
import { Router } from "./router.ts";
import { applySeed, type SeedName } from "./seed.ts";
import { createServiceContext } from "./service-context.ts";
import { FakeState } from "./state.ts";
import { startPartStore, type PartStore } from "./part-store.ts";
import { startStorageOrigin, type StorageOrigin } from "./storage-origin.ts";

export const API_PREFIX = "/api";
export const CONTROL_PREFIX = "/__control";
const MAX_BODY_BYTES = 64 * 1024 * 1024;
const LOOPBACK_HOSTS = new Set(["127.0.0.1", "::1", "localhost"]);

export interface FakeServiceOptions {
  /** 0 (default) picks a free port. */
  port?: number;
  /** A loopback address only; default 127.0.0.1. */
  host?: string;
  seed?: SeedName;
  /** Extra CORS origins besides loopback ones ("*" for any). */
  allowOrigins?: readonly string[];
  /** Print one line per API request to standard output. */
  printRequests?: boolean;
  /** Print a warning to standard error for API requests that no route answers. */
  warnUnknownRoutes?: boolean;
  features?: readonly Feature[];
}

/** What the control route can do; also the programmatic handle of a running service. */
export interface FakeServiceControl {
  readonly apiBaseUrl: string;
  readonly state: FakeState;
  /** The file storage on its own loopback port (presigned URLs, byte ranges). */
  readonly storage: StorageOrigin;
  /** The multipart part store on its own loopback port (signed part URLs, fault switches, per-upload stats). */
  readonly parts: PartStore;
  requests(): LoggedRequest[];
  clearRequests(): void;
  faults(): Fault[];
  addFault(spec: FaultSpec): Fault;
  removeFault(id: string): boolean;
  clearFaults(): void;
  /** Keeps one matching API request before its route or before its answer until released (holds.ts). */
  hold(spec: HoldSpec): RequestHold;
  /** Back to the start: the seed's data, the real clock, no requests, faults or added origins. */
  reset(seed?: SeedName): void;
  routes(): { method: string; pattern: string; feature: string }[];
}

export interface FakeService extends FakeServiceControl {
  readonly port: number;
  /** "http://127.0.0.1:PORT" */
  readonly origin: string;
  allowOrigin(origin: string): void;
  stop(): Promise<void>;
}

interface ReadBody {
  raw: Buffer;
  json: unknown;
  tooLarge: boolean;
}

function readBody(request: IncomingMessage): Promise<ReadBody> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    let tooLarge = false;
    request.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) tooLarge = true;
      else chunks.push(chunk);
    });
    request.on("error", reject);
    request.on("end", () => {
      const raw = Buffer.concat(chunks);
      let json: unknown;
      const type = request.headers["content-type"] ?? "";
      if (raw.length > 0 && type.includes("json")) {
        try {
          json = JSON.parse(raw.toString("utf8"));
        } catch {
          json = undefined;
        }
      }
      resolve({ raw, json, tooLarge });
    });
  });
}

function bodyForLog(request: IncomingMessage, body: ReadBody): unknown {
  if (body.json !== undefined) return body.json;
  if (body.raw.length === 0) return null;
  const type = request.headers["content-type"] ?? "";
  if (type.startsWith("text/")) return body.raw.toString("utf8").slice(0, 2000);
  return { bytes: body.raw.length };
}

function send(response: ServerResponse, answer: ApiAnswer): void {
  response.statusCode = answer.status;
  for (const [name, value] of Object.entries(answer.headers ?? {})) response.setHeader(name, value);
  if (answer.status === 204 || answer.status === 304) {
    response.end();
    return;
  }
  if (answer.chunks !== undefined) {
    void sendChunks(response, answer.chunks);
    return;
  }
  if (answer.raw !== undefined) {
    response.end(answer.raw);
    return;
  }
  if (answer.body === undefined) {
    response.end();
    return;
  }
  if (!response.hasHeader("Content-Type")) response.setHeader("Content-Type", "application/json; charset=utf-8");
  response.end(JSON.stringify(answer.body));
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function sendChunks(response: ServerResponse, { pieces, intervalMs }: NonNullable<ApiAnswer["chunks"]>): Promise<void> {
  response.flushHeaders();
  for (const [index, piece] of pieces.entries()) {
    if (response.destroyed) return;
    if (index > 0 && intervalMs > 0) await sleep(intervalMs);
    response.write(piece);
  }
  response.end();
}

export async function startFakeService(options: FakeServiceOptions = {}): Promise<FakeService> {
  const host = options.host ?? "127.0.0.1";
  if (!LOOPBACK_HOSTS.has(host)) throw new Error(`fake-service listens on loopback only, not ${host}`);

  const state = new FakeState();
  const faults = new FaultSwitches();
  const holds = new RequestHolds();
  const log = new RequestLog();
  const cors = new CorsPolicy();
  for (const origin of options.allowOrigins ?? []) cors.allow(origin);
  const features = options.features ?? FEATURES;
  const storage = await startStorageOrigin({ host, cors, now: () => state.now() });
  const parts = await startPartStore({ host, cors, now: () => state.now() });
  const context = createServiceContext(state, storage, parts);
  const router = new Router();
  for (const feature of features) feature.routes(router.tableFor(feature.name), context);

  const seedWith = (seed: SeedName) => {
    storage.clear();
    parts.clear();
    applySeed(state, seed);
    for (const feature of features) feature.seed?.(state, seed);
  };
  seedWith(options.seed ?? "base");

  let apiBaseUrl = "";
  const control: FakeServiceControl = {
    get apiBaseUrl() {
      return apiBaseUrl;
    },
    state,
    storage,
    parts,
    requests: () => log.list(),
    clearRequests: () => log.clear(),
    faults: () => faults.list(),
    addFault: (spec) => faults.add(spec),
    removeFault: (id) => faults.remove(id),
    clearFaults: () => faults.clear(),
    hold: (spec) => holds.add(spec),
    reset: (seed = options.seed ?? "base") => {
      holds.releaseAll();
      seedWith(seed);
      log.restart();
      faults.restart();
      cors.resetTo(options.allowOrigins ?? []);
    },
    routes: () => router.list(),
  };

  async function answerApi(request: IncomingMessage, response: ServerResponse, url: URL): Promise<void> {
    const started = Date.now();
    const method = (request.method ?? "GET").toUpperCase();
    const path = url.pathname.slice(API_PREFIX.length) || "/";
    const body = await readBody(request);
    const record = (status: number, faultId: string | null) => {
      const entry = log.add({
        at: state.nowIso(),
        method,
        url: path + url.search,
        path,
        query: Object.fromEntries(url.searchParams),
        origin: request.headers.origin ?? null,
        authorization: request.headers.authorization ?? null,
        contentType: request.headers["content-type"] ?? null,
        body: bodyForLog(request, body),
        status,
        faultId,
        durationMs: Date.now() - started,
      });
      if (options.printRequests) {
        const fault = faultId ? ` (${faultId})` : "";
        process.stdout.write(`${method} ${API_PREFIX}${entry.url} ${status === 0 ? "dropped" : status}${fault} ${entry.durationMs}ms\n`);
      }
    };

    if (body.tooLarge) {
      send(response, { status: 413, body: { status: "error", message: "Body too large" } });
      record(413, null);
      return;
    }

    const fault = faults.take(method, path);
    if (fault?.delayMs) await sleep(fault.delayMs);
    if (fault?.disconnect) {
      record(0, fault.id);
      request.socket.destroy();
      return;
    }
    if (fault?.malformed) {
      const status = fault.status ?? 200;
      send(response, { status, raw: '{"status":"success","data":{"truncated', headers: { "Content-Type": "application/json; charset=utf-8" } });
      record(status, fault.id);
      return;
    }
    if (fault?.status !== undefined) {
      send(response, { status: fault.status, body: fault.emptyBody ? undefined : (fault.body ?? { status: "error", message: `Injected fault ${fault.status}` }) });
      record(fault.status, fault.id);
      return;
    }

    const dropped = () => {
      record(0, null);
      request.socket.destroy();
    };
    if (!(await holds.pass("route", method, path))) return dropped();
    let answer: ApiAnswer;
    const matched = router.match(method, path);
    if (matched === "not-found" || matched === "method-not-allowed") {
      const status = matched === "not-found" ? 404 : 405;
      answer = { status, body: { status: "error", message: `No route ${method} ${path}` } };
      if (options.warnUnknownRoutes) process.stderr.write(`fake-service: no route for ${method} ${API_PREFIX}${path}\n`);
    } else {
      const apiRequest: ApiRequest = {
        method,
        path,
        query: url.searchParams,
        params: matched.params,
        headers: request.headers,
        body: body.json,
        rawBody: body.raw,
      };
      try {
        answer = await matched.handler(apiRequest, context);
      } catch (error) {
        if (error instanceof HttpError) {
          answer = { status: error.status, body: error.body };
        } else {
          process.stderr.write(`fake-service: ${method} ${path} threw: ${error instanceof Error ? (error.stack ?? error.message) : String(error)}\n`);
          answer = { status: 500, body: { status: "error", message: "Internal error of the fake service" } };
        }
      }
    }
    if (fault?.commitThenDrop) {
      // The change is made, but the client never hears of it.
      record(0, fault.id);
      request.socket.destroy();
      return;
    }
    if (!(await holds.pass("answer", method, path))) return dropped();
    send(response, answer);
    record(answer.status, fault?.id ?? null);
  }

  async function answer(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const url = new URL(request.url ?? "/", "http://fake-service.invalid");
    if (request.method === "OPTIONS") {
      cors.answerPreflight(request, response);
      return;
    }
    cors.apply(request, response);
    if (url.pathname === API_PREFIX || url.pathname.startsWith(`${API_PREFIX}/`)) {
      await answerApi(request, response, url);
      return;
    }
    if (url.pathname.startsWith(`${CONTROL_PREFIX}/`)) {
      const body = await readBody(request);
      const method = (request.method ?? "GET").toUpperCase();
      let answered: ApiAnswer | undefined;
      for (const feature of features) answered ??= feature.control?.(method, url.pathname, body.json, context);
      send(response, answered ?? handleControl(control, method, url.pathname, body.json));
      return;
    }
    send(response, { status: 404, body: { status: "error", message: "Not found: the API is under /api" } });
  }

  const server: Server = createServer((request, response) => {
    answer(request, response).catch((error: unknown) => {
      process.stderr.write(`fake-service: ${String(error)}\n`);
      if (!response.headersSent) send(response, { status: 500, body: { status: "error", message: "Internal error of the fake service" } });
      else response.destroy();
    });
  });

  // As in the part store: an idle connection closed just as a busy client reuses it resets that
  // request, so idle connections stay open longer than any test waits between two calls.
  server.keepAliveTimeout = 60_000;
  server.headersTimeout = 65_000;

  // WebSocket endpoints of features (the speech-to-text stand-in); upgraded sockets are no
  // longer the HTTP server's, so they are ended here when the service stops.
  const upgraded = new Set<Duplex>();
  server.on("upgrade", (request: IncomingMessage, socket: Duplex, head: Buffer) => {
    upgraded.add(socket);
    socket.once("close", () => upgraded.delete(socket));
    if (!features.some((feature) => feature.upgrade?.(request, socket, head, context))) {
      socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n");
    }
  });

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? 0, host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const port = (server.address() as AddressInfo).port;
  const origin = `http://${host.includes(":") ? `[${host}]` : host}:${port}`;
  apiBaseUrl = `${origin}${API_PREFIX}`;

  return Object.assign(control, {
    port,
    origin,
    allowOrigin: (extra: string) => cors.allow(extra),
    stop: () =>
      Promise.all([
        new Promise<void>((resolve) => {
          holds.releaseAll();
          server.close(() => resolve());
          server.closeAllConnections();
          for (const socket of upgraded) socket.destroy();
        }),
        storage.stop(),
        parts.stop(),
      ]).then(() => undefined),
  }) as FakeService;
}
