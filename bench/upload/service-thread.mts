// The fake service (with its part store) on a worker thread of the upload bench. On the bench's
// one event loop, beside the fake desktop host's byte channel and the browser driver, each part's
// PUT waited for the next part's chunk read to be served, and the reverse; in use, the host and
// the storage service are separate programs. All three lines use this one service.
//
// The main thread asks for what it needs by message: a seeded account's tokens, an upload's
// assembled SHA-256 and an empty part store.
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { isMainThread, parentPort, Worker, workerData } from "node:worker_threads";
import { startFakeService } from "../../testing/fake-service/index.ts";
import type { IssuedTokens } from "../../testing/fake-service/records.ts";

interface Started {
  apiBaseUrl: string;
  origin: string;
}

type Question = { kind: "tokens"; email: string } | { kind: "sha256"; uploadId: string } | { kind: "dropParts" } | { kind: "stop" };
type Ask = Question & { id: number };
type Answer = { id: number; value?: unknown; error?: string };

export interface ServiceThread extends Started {
  /** A fresh token set of the seeded account, with its user id. */
  tokens(email: string): Promise<{ userId: string; tokens: IssuedTokens }>;
  /** The upload's assembled SHA-256, null until it completed. */
  sha256(uploadId: string): Promise<string | null>;
  /** Empties the part store: every upload's parts and assembled bytes. */
  dropParts(): Promise<void>;
  stop(): Promise<void>;
}

// A worker does not inherit the TypeScript loader the bench runs under: it registers tsx's
// (the one of testing/, whose node_modules the bench runs from) before it loads this module.
const TSX_API = pathToFileURL(createRequire(new URL("../../testing/package.json", import.meta.url)).resolve("tsx/esm/api").replace(/\.cjs$/, ".mjs")).href;
const WORKER_SOURCE = `import(${JSON.stringify(TSX_API)}).then(({ register }) => { register(); return import(${JSON.stringify(import.meta.url)}); });`;

export async function startServiceThread(allowOrigins: readonly string[]): Promise<ServiceThread> {
  const worker = new Worker(WORKER_SOURCE, { eval: true, workerData: { allowOrigins } });
  const pending = new Map<number, { resolve: (value: unknown) => void; reject: (error: Error) => void }>();
  let next = 0;
  const started = await new Promise<Started>((resolve, reject) => {
    worker.once("error", reject);
    worker.once("message", (message: Started) => {
      worker.off("error", reject);
      resolve(message);
    });
  });
  worker.on("message", ({ id, value, error }: Answer) => {
    const call = pending.get(id);
    pending.delete(id);
    if (error !== undefined) call?.reject(new Error(error));
    else call?.resolve(value);
  });
  worker.on("error", (error) => {
    for (const call of pending.values()) call.reject(error);
    pending.clear();
  });
  const ask = <T,>(message: Question): Promise<T> =>
    new Promise<T>((resolve, reject) => {
      next += 1;
      pending.set(next, { resolve: resolve as (value: unknown) => void, reject });
      worker.postMessage({ ...message, id: next });
    });
  return {
    ...started,
    tokens: (email) => ask({ kind: "tokens", email }),
    sha256: (uploadId) => ask({ kind: "sha256", uploadId }),
    dropParts: () => ask({ kind: "dropParts" }),
    stop: async () => {
      await ask({ kind: "stop" });
      await worker.terminate();
    },
  };
}

async function serve(): Promise<void> {
  const port = parentPort!;
  const service = await startFakeService({ allowOrigins: (workerData as { allowOrigins: string[] }).allowOrigins });
  const answer = async (message: Ask): Promise<unknown> => {
    switch (message.kind) {
      case "tokens": {
        const account = service.state.findAccountByEmail(message.email);
        if (!account) throw new Error(`no account ${message.email}`);
        return { userId: account.user.id, tokens: service.state.issueTokens(account.user.id) };
      }
      case "sha256":
        return service.parts.stats(message.uploadId).sha256;
      case "dropParts":
        return service.parts.clear();
      case "stop":
        return service.stop();
    }
  };
  port.on("message", (message: Ask) => {
    answer(message).then(
      (value) => port.postMessage({ id: message.id, value }),
      (error: unknown) => port.postMessage({ id: message.id, error: error instanceof Error ? error.message : String(error) }),
    );
  });
  port.postMessage({ apiBaseUrl: service.apiBaseUrl, origin: service.origin } satisfies Started);
}

if (!isMainThread) await serve();
