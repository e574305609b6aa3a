// Large byte answers (chunk reads of megabytes) reach the page over a loopback HTTP side channel:
// the broker's binding carries JSON, and a base64 text of megabytes through it costs seconds. The
// bytes wait under a one-use random address until the page fetches them.
import { randomBytes } from "node:crypto";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

/** Byte answers from this size on go over the side channel. */
export const SIDE_CHANNEL_BYTES = 262_144;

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

  private async start(): Promise<{ server: Server; origin: string }> {
    const server = createServer((request, response) => {
      response.setHeader("Access-Control-Allow-Origin", "*");
      const token = /^\/bytes\/([0-9a-f]{32})$/.exec(request.url ?? "")?.[1];
      const bytes = token === undefined ? undefined : this.waiting.get(token);
      if (request.method !== "GET" || !bytes) {
        response.writeHead(404).end();
        return;
      }
      this.waiting.delete(token!);
      response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": bytes.length, "Cache-Control": "no-store" }).end(bytes);
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    // The host lives as long as its browser context; the server never keeps the process alive.
    server.unref();
    return { server, origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}` };
  }
}
