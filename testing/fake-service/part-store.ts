// The multipart part store that the service's signed part URLs point at, on its own loopback
// port. Each upload has a credentials generation: a refresh supersedes every URL signed before
// it (403), as does the URL's expiry; a completed or unknown upload answers 404. A stored part
// answers a quoted ETag that CORS exposes. The completion assembles the parts and keeps the bytes
// with their SHA-256, refusing (400, nothing assembled) a list that is empty or not ascending,
// names a missing part or a wrong tag, or has a part other than the last below 5 MiB.
//
// Fault switches, per part (all optional): `status` (answer it `times` times), `delayMs`, `hold`
// (true: keep the request until release(part) before storing it; "answer": store it, then keep
// its answer until release(part)), `drop` ("before" or "after" storing: the connection
// is cut), `etag` ("none": no header; "unexposed": a header CORS does not expose). Per store:
// expireAllUrls(), swapOnAssemble(a, b). arrived(part) resolves when a PUT of that part came in.
import { createHash, createHmac, randomBytes, timingSafeEqual } from "node:crypto";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import type { CorsPolicy } from "./cors.ts";

export const MIN_NON_LAST_PART_BYTES = 5_242_880;
const MAX_PART_BYTES = 20 * 1_048_576;
const URL_TTL_MS = 60 * 60 * 1000;

export interface PartFault {
  /** Only this upload; any when absent. */
  uploadId?: string;
  /** Only this part number; any when absent. */
  partNumber?: number;
  status?: number;
  /** How often the fault applies (default: until cleared). */
  times?: number;
  delayMs?: number;
  hold?: boolean | "answer";
  drop?: "before" | "after";
  etag?: "none" | "unexposed";
}

export interface PartRecord {
  partNumber: number;
  size: number;
  headers: Record<string, string | string[] | undefined>;
  status: number;
}

export interface UploadStats {
  /** Every PUT that reached the store, whatever its answer. */
  puts: PartRecord[];
  completions: number;
  /** The SHA-256 (hex) of the assembled bytes, once completed. */
  sha256: string | null;
  assembled: Buffer | null;
}

export type CompletionOutcome = { ok: true; sizeBytes: number; sha256: string } | { ok: false; status: 400 | 404; message: string };

export interface PartStore {
  readonly origin: string;
  /** Starts an upload (generation 1). */
  open(uploadId: string): void;
  /** A signed URL of one part under the upload's current generation. */
  urlFor(uploadId: string, partNumber: number): string;
  /** New credentials: every URL signed before is superseded. */
  refresh(uploadId: string): void;
  complete(uploadId: string, parts: unknown): CompletionOutcome;
  stats(uploadId: string): UploadStats;
  addFault(fault: PartFault): void;
  clearFaults(): void;
  release(partNumber: number): void;
  arrived(partNumber: number): Promise<void>;
  expireAllUrls(): void;
  swapOnAssemble(first: number, second: number): void;
  clear(): void;
  stop(): Promise<void>;
}

interface StoredPart {
  bytes: Buffer;
  eTag: string;
}

interface UploadState {
  generation: number;
  completed: boolean;
  parts: Map<number, StoredPart>;
  stats: UploadStats;
}

interface ActiveFault extends PartFault {
  hits: number;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

interface ReceivedBody {
  bytes: Buffer;
  /** The MD5 (hex) of the bytes, the part's tag. */
  md5: string;
}

// The tag's hash is taken as the chunks arrive: hashing megabytes after the last one would hold
// every part's answer back by that long.
function readBody(request: IncomingMessage): Promise<ReceivedBody | null> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    const hash = createHash("md5");
    let size = 0;
    request.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_PART_BYTES) return;
      chunks.push(chunk);
      hash.update(chunk);
    });
    request.on("error", reject);
    request.on("end", () => resolve(size > MAX_PART_BYTES ? null : { bytes: Buffer.concat(chunks), md5: hash.digest("hex") }));
  });
}

export async function startPartStore(options: { host: string; cors: CorsPolicy; now: () => number }): Promise<PartStore> {
  const secret = randomBytes(32);
  const uploads = new Map<string, UploadState>();
  let faults: ActiveFault[] = [];
  // URLs are numbered as they are signed; expireAllUrls() expires every number given so far.
  let signed = 0;
  let expiredUpTo = 0;
  let swap: [number, number] | null = null;
  const held = new Map<number, (() => void)[]>();
  const arrivals = new Map<number, { promise: Promise<void>; resolve: () => void }>();

  const sign = (uploadId: string, partNumber: number, generation: number, expires: number, seq: number) =>
    createHmac("sha256", secret).update(`${uploadId}\n${partNumber}\n${generation}\n${expires}\n${seq}`).digest("hex");
  const validSignature = (wanted: string, given: string) => wanted.length === given.length && timingSafeEqual(Buffer.from(wanted), Buffer.from(given));

  const emptyStats = (): UploadStats => ({ puts: [], completions: 0, sha256: null, assembled: null });
  const arrival = (partNumber: number) => {
    let entry = arrivals.get(partNumber);
    if (!entry) {
      let resolve!: () => void;
      const promise = new Promise<void>((done) => (resolve = done));
      entry = { promise, resolve };
      arrivals.set(partNumber, entry);
    }
    return entry;
  };

  function takeFault(uploadId: string, partNumber: number): ActiveFault | undefined {
    const fault = faults.find((item) => (item.uploadId === undefined || item.uploadId === uploadId) && (item.partNumber === undefined || item.partNumber === partNumber));
    if (!fault) return undefined;
    fault.hits += 1;
    if (fault.times !== undefined && fault.hits >= fault.times) faults = faults.filter((item) => item !== fault);
    return fault;
  }

  function cors(request: IncomingMessage, response: ServerResponse, exposeEtag: boolean): void {
    const origin = request.headers.origin;
    if (typeof origin !== "string" || !options.cors.isAllowed(origin)) return;
    response.setHeader("Access-Control-Allow-Origin", origin);
    response.setHeader("Vary", "Origin");
    if (exposeEtag) response.setHeader("Access-Control-Expose-Headers", "ETag");
  }

  async function answer(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const method = (request.method ?? "GET").toUpperCase();
    const url = new URL(request.url ?? "/", "http://parts.invalid");
    if (method === "OPTIONS") {
      cors(request, response, true);
      response.setHeader("Access-Control-Allow-Methods", "PUT, OPTIONS");
      const asked = request.headers["access-control-request-headers"];
      response.setHeader("Access-Control-Allow-Headers", typeof asked === "string" && asked !== "" ? asked : "Content-Type");
      response.statusCode = 204;
      response.end();
      return;
    }
    const match = /^\/parts\/([^/]+)\/(\d+)$/.exec(url.pathname);
    const received = await readBody(request);
    const finish = (status: number, text?: string) => {
      response.statusCode = status;
      response.end(text);
    };
    if (method !== "PUT") return finish(405, "Method not allowed");
    if (!match) return finish(404, "No such part URL");
    const uploadId = decodeURIComponent(match[1]!);
    const partNumber = Number(match[2]);
    const generation = Number(url.searchParams.get("generation"));
    const expires = Number(url.searchParams.get("expires"));
    const seq = Number(url.searchParams.get("seq"));
    const signature = url.searchParams.get("signature") ?? "";
    const upload = uploads.get(uploadId);
    const record = (status: number) => upload?.stats.puts.push({ partNumber, size: received?.bytes.length ?? 0, headers: { ...request.headers }, status });

    arrival(partNumber).resolve();
    const fault = takeFault(uploadId, partNumber);
    cors(request, response, fault?.etag !== "unexposed");
    if (fault?.delayMs) await sleep(fault.delayMs);
    const holdHere = () => new Promise<void>((release) => held.set(partNumber, [...(held.get(partNumber) ?? []), release]));
    if (fault?.hold === true) await holdHere();

    if (!validSignature(sign(uploadId, partNumber, generation, expires, seq), signature)) return record(403), finish(403, "Signature does not match");
    if (!upload || upload.completed) return record(404), finish(404, "No such upload");
    if (options.now() >= expires || seq <= expiredUpTo) return record(403), finish(403, "Request has expired");
    if (generation !== upload.generation) return record(403), finish(403, "Credentials were superseded");
    if (received === null) return record(413), finish(413, "Part too large");
    if (fault?.drop === "before") {
      record(0);
      request.socket.destroy();
      return;
    }
    if (fault?.status !== undefined) return record(fault.status), finish(fault.status, `<Error><Code>Injected</Code><Status>${fault.status}</Status></Error>`);

    const { bytes, md5: eTag } = received;
    upload.parts.set(partNumber, { bytes, eTag });
    record(200);
    if (fault?.hold === "answer") await holdHere();
    if (fault?.drop === "after") {
      request.socket.destroy();
      return;
    }
    if (fault?.etag !== "none") response.setHeader("ETag", `"${eTag}"`);
    finish(200);
  }

  const server: Server = createServer((request, response) => {
    answer(request, response).catch((error: unknown) => {
      process.stderr.write(`fake-service part store: ${String(error)}\n`);
      if (!response.headersSent) {
        response.statusCode = 500;
        response.end();
      } else response.destroy();
    });
  });
  // Clients keep connections for reuse; closing an idle one as a busy client reuses it resets
  // that request, so idle connections stay open longer than any test waits between parts.
  server.keepAliveTimeout = 60_000;
  server.headersTimeout = 65_000;
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, options.host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const { port } = server.address() as AddressInfo;
  const origin = `http://${options.host.includes(":") ? `[${options.host}]` : options.host}:${port}`;

  const uploadOf = (uploadId: string): UploadState => {
    const upload = uploads.get(uploadId);
    if (!upload) throw new Error(`The part store has no upload ${uploadId}`);
    return upload;
  };

  function complete(uploadId: string, parts: unknown): CompletionOutcome {
    const upload = uploads.get(uploadId);
    if (!upload || upload.completed) return { ok: false, status: 404, message: "No such upload" };
    upload.stats.completions += 1;
    const list = Array.isArray(parts) ? (parts as { partNumber?: unknown; eTag?: unknown }[]) : [];
    if (list.length === 0) return { ok: false, status: 400, message: "The part list is empty" };
    let previous = 0;
    const chosen: Buffer[] = [];
    for (const [index, part] of list.entries()) {
      const number = part?.partNumber;
      if (typeof number !== "number" || !Number.isInteger(number) || number <= previous) return { ok: false, status: 400, message: "Parts must be listed in ascending order" };
      previous = number;
      const stored = upload.parts.get(number);
      if (!stored) return { ok: false, status: 400, message: `Part ${number} was never uploaded` };
      if (typeof part.eTag !== "string" || part.eTag.replaceAll('"', "") !== stored.eTag) return { ok: false, status: 400, message: `Part ${number} has another ETag` };
      if (index < list.length - 1 && stored.bytes.length < MIN_NON_LAST_PART_BYTES) return { ok: false, status: 400, message: `Part ${number} is smaller than the minimum part size` };
      chosen.push(stored.bytes);
    }
    if (swap) {
      const [a, b] = [swap[0] - 1, swap[1] - 1];
      if (chosen[a] && chosen[b]) [chosen[a], chosen[b]] = [chosen[b]!, chosen[a]!];
    }
    const assembled = Buffer.concat(chosen);
    const sha256 = createHash("sha256").update(assembled).digest("hex");
    upload.completed = true;
    // A completed upload takes no more parts; keeping them beside the assembled copy doubles
    // what a run of large uploads holds, and every later assembly slows with it.
    upload.parts.clear();
    upload.stats.assembled = assembled;
    upload.stats.sha256 = sha256;
    return { ok: true, sizeBytes: assembled.length, sha256 };
  }

  return {
    origin,
    open: (uploadId) => {
      uploads.set(uploadId, { generation: 1, completed: false, parts: new Map(), stats: emptyStats() });
    },
    urlFor: (uploadId, partNumber) => {
      const { generation } = uploadOf(uploadId);
      const expires = options.now() + URL_TTL_MS;
      signed += 1;
      const signature = sign(uploadId, partNumber, generation, expires, signed);
      return `${origin}/parts/${encodeURIComponent(uploadId)}/${partNumber}?generation=${generation}&expires=${expires}&seq=${signed}&signature=${signature}`;
    },
    refresh: (uploadId) => {
      uploadOf(uploadId).generation += 1;
    },
    complete,
    stats: (uploadId) => uploads.get(uploadId)?.stats ?? emptyStats(),
    addFault: (fault) => {
      faults.push({ ...fault, hits: 0 });
    },
    clearFaults: () => {
      faults = [];
    },
    release: (partNumber) => {
      for (const resume of held.get(partNumber) ?? []) resume();
      held.delete(partNumber);
    },
    arrived: (partNumber) => arrival(partNumber).promise,
    expireAllUrls: () => {
      expiredUpTo = signed;
    },
    swapOnAssemble: (first, second) => {
      swap = [first, second];
    },
    clear: () => {
      uploads.clear();
      faults = [];
      expiredUpTo = signed;
      swap = null;
      for (const number of [...held.keys()]) {
        for (const resume of held.get(number) ?? []) resume();
      }
      held.clear();
      arrivals.clear();
    },
    stop: () =>
      new Promise<void>((resolve) => {
        for (const number of [...held.keys()]) for (const resume of held.get(number) ?? []) resume();
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
