// A collaboration server for tests and the local demo: one Yjs document per name, kept in this
// process's memory (so a document outlives its last connection, but not a restart), on loopback
// only. A connection is accepted only with the configured token.
import { Server, type onAuthenticatePayload } from "@hocuspocus/server";
import * as Y from "yjs";

export interface CollabServerOptions {
  /** 0 picks a free port. */
  port: number;
  /** The only token a client may connect with. */
  token: string;
}

export interface CollabServer {
  readonly port: number;
  /** "ws://127.0.0.1:PORT/collaboration" */
  readonly url: string;
  stop(): Promise<void>;
}

export const COLLAB_PATH = "/collaboration";

export async function startCollabServer(options: CollabServerOptions): Promise<CollabServer> {
  if (options.token === "") throw new Error("The collaboration server needs a token (--token or VT_COLLAB_TOKEN)");
  const stored = new Map<string, Uint8Array>();
  const server = new Server({
    address: "127.0.0.1",
    port: options.port,
    quiet: true,
    // Store at once: the page under test may close the moment its edit is sent.
    debounce: 0,
    maxDebounce: 0,
    async onAuthenticate({ token, documentName }: onAuthenticatePayload) {
      if (token !== options.token) {
        console.warn(`rejected a connection to "${documentName}": wrong token`);
        throw new Error("invalid token");
      }
      return {};
    },
    async onLoadDocument({ document, documentName }) {
      const update = stored.get(documentName);
      if (update) Y.applyUpdate(document, update);
      return document;
    },
    async onStoreDocument({ document, documentName }) {
      stored.set(documentName, Y.encodeStateAsUpdate(document));
    },
  });
  await server.listen();
  const port = server.address.port;
  return {
    port,
    url: `ws://127.0.0.1:${port}${COLLAB_PATH}`,
    stop: async () => {
      await server.destroy();
    },
  };
}
