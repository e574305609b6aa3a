// Large byte answers (chunk reads of megabytes) reach the page over a loopback HTTP side channel:
// the broker's binding carries JSON, and a base64 text of megabytes through it costs seconds. The
// bytes wait under a one-use random address until the page fetches them, or, for a page whose
// host takes them by socket, asks for the address's path as a message on the channel's socket.
import { randomBytes } from "node:crypto";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { WebSocketServer } from "ws";

/** Byte answers from this size on go over the side channel. */
export const SIDE_CHANNEL_BYTES = 262_144;
/** Where the channel's socket listens; each text message names an offered address's path. */
export const SIDE_CHANNEL_SOCKET_PATH = "/bytes-socket";
/** The socket's answer for a path that names no waiting bytes. */
export const SIDE_CHANNEL_MISSING = "missing";

export class ByteChannel {
  private server: Promise<{ server: Server; origin: string }> | null = null;
  private readonly waiting = new Map<string, Buffer>();

  /** A one-use URL that answers the bytes. */
  async offer(bytes: Buffer): Promise<string> {
    const { origin } = await (this.server ??= this.start());
    const token = randomBytes(16).toString("hex");
    this.waiting.set(token, bytes);
    return `${origin}/bytes/${token}`;
  }

  /** The bytes offered under this path, once. */
  private take(path: string): Buffer | undefined {
    const token = /^\/bytes\/([0-9a-f]{32})$/.exec(path)?.[1];
    const bytes = token === undefined ? undefined : this.waiting.get(token);
    if (bytes) this.waiting.delete(token!);
    return bytes;
  }

  private async start(): Promise<{ server: Server; origin: string }> {
    const server = createServer((request, response) => {
      response.setHeader("Access-Control-Allow-Origin", "*");
      const bytes = request.method === "GET" ? this.take(request.url ?? "") : undefined;
      if (!bytes) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": bytes.length, "Cache-Control": "no-store" }).end(bytes);
    });
    // Each message is answered at once, so a page's requests are answered in the order it sent them.
    new WebSocketServer({ server, path: SIDE_CHANNEL_SOCKET_PATH }).on("connection", (socket, request) => {
      request.socket.unref();
      socket.on("message", (data, isBinary) => socket.send((isBinary ? undefined : this.take(data.toString())) ?? SIDE_CHANNEL_MISSING));
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    // The host lives as long as its browser context; the server never keeps the process alive.
    server.unref();
    return { server, origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}` };
  }
}
