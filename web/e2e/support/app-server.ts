// A static server for one test: serves an e2e build on loopback, with the API origin
// placeholder replaced by the test's fake service origin (and, when given, the collaboration and
// speech-to-text placeholders by the test's servers), and index.html for history routes. It also
// serves STATIC_PAGE_PATH, a page of the app's origin that loads none of the app, so a test can
// read the origin's storage as a crash left it before any app code runs again.
import { readFile, stat } from "node:fs/promises";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";
import { API_ORIGIN_PLACEHOLDER, COLLAB_URL_PLACEHOLDER, STT_URL_PLACEHOLDER } from "./paths.ts";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".woff2": "font/woff2",
  ".wasm": "application/wasm",
  ".ico": "image/x-icon",
};
const TEXT_TYPES = new Set([".html", ".js", ".css", ".json"]);

export const STATIC_PAGE_PATH = "/__e2e/static.html";
const STATIC_PAGE = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Static page</title></head><body></body></html>';

export interface AppServer {
  /** "http://127.0.0.1:PORT" */
  readonly origin: string;
  url(path?: string): string;
  stop(): Promise<void>;
}

async function isFile(path: string): Promise<boolean> {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

export interface AppServerOptions {
  root: string;
  apiOrigin: string;
  /** "ws://127.0.0.1:PORT/collaboration" in place of COLLAB_URL_PLACEHOLDER. */
  collabUrl?: string;
  /** "ws://127.0.0.1:PORT" in place of STT_URL_PLACEHOLDER. */
  sttUrl?: string;
}

// The build does not change during a run: each file is read once per worker, and its text with
// the current set of replacements is made once. Only the newest set's texts are kept, since a
// test whose servers are its own (a collaboration server, say) brings a set no later test uses.
const fileReads = new Map<string, Promise<Buffer>>();
const replacedTexts = new Map<string, string>();
let replacedFor = "";
const readOnce = (file: string): Promise<Buffer> => {
  let read = fileReads.get(file);
  if (!read) {
    read = readFile(file);
    read.catch(() => fileReads.delete(file));
    fileReads.set(file, read);
  }
  return read;
};

export async function startAppServer(options: AppServerOptions): Promise<AppServer> {
  const root = normalize(options.root + sep);
  const replacements: [string, string][] = [[API_ORIGIN_PLACEHOLDER, options.apiOrigin]];
  if (options.collabUrl !== undefined) replacements.push([COLLAB_URL_PLACEHOLDER, options.collabUrl]);
  if (options.sttUrl !== undefined) replacements.push([STT_URL_PLACEHOLDER, options.sttUrl]);
  const replacementsKey = JSON.stringify(replacements);
  const replaceIn = async (file: string): Promise<string> => {
    const read = await readOnce(file);
    if (replacedFor !== replacementsKey) {
      replacedTexts.clear();
      replacedFor = replacementsKey;
    }
    let text = replacedTexts.get(file);
    if (text === undefined) {
      text = replacements.reduce((out, [placeholder, value]) => out.replaceAll(placeholder, value), read.toString("utf8"));
      replacedTexts.set(file, text);
    }
    return text;
  };
  const server = createServer((request, response) => {
    void (async () => {
      const pathname = decodeURIComponent(new URL(request.url ?? "/", "http://app.invalid").pathname);
      if (pathname === STATIC_PAGE_PATH) {
        response.writeHead(200, { "Content-Type": CONTENT_TYPES[".html"]!, "Cache-Control": "no-store" }).end(STATIC_PAGE);
        return;
      }
      let file = normalize(join(root, pathname));
      if (!file.startsWith(root)) {
        response.writeHead(403).end();
        return;
      }
      if (!(await isFile(file))) {
        // History routes (no file extension) get the document; missing assets are 404.
        if (extname(pathname) !== "") {
          response.writeHead(404).end();
          return;
        }
        file = join(root, "index.html");
      }
      const extension = extname(file);
      const body = TEXT_TYPES.has(extension) ? await replaceIn(file) : await readOnce(file);
      // Built assets carry their content's hash in their names; the document and the rest may change.
      const caching = pathname.startsWith("/assets/") ? "max-age=31536000, immutable" : "no-store";
      response.writeHead(200, { "Content-Type": CONTENT_TYPES[extension] ?? "application/octet-stream", "Cache-Control": caching });
      response.end(body);
    })().catch(() => {
      if (!response.headersSent) response.writeHead(500);
      response.end();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    origin,
    url: (path = "/") => `${origin}${path}`,
    stop: () =>
      new Promise<void>((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
