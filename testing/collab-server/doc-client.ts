// A Node peer of the collaboration server for tests: opens one document with the server's token,
// waits for the first synchronisation, and lets a test read and write the document's shared
// types directly (as any other peer could), then disconnects.
import { HocuspocusProvider, HocuspocusProviderWebsocket } from "@hocuspocus/provider";
import WebSocket from "ws";
import * as Y from "yjs";

export interface DocumentPeer {
  readonly doc: Y.Doc;
  /** Runs `change` in one transaction and waits until the server has it. */
  write(change: (doc: Y.Doc) => void): Promise<void>;
  /** The document's shared types as JSON (maps and arrays by name, fragments as text). */
  read(): { maps: Record<string, unknown>; arrays: Record<string, unknown[]>; fragments: Record<string, string> };
  close(): Promise<void>;
}

const SYNC_TIMEOUT_MS = 15_000;

function waitFor(condition: () => boolean, provider: HocuspocusProvider, what: string): Promise<void> {
  if (condition()) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`The collaboration server did not confirm ${what}`)), SYNC_TIMEOUT_MS);
    const check = () => {
      if (!condition()) return;
      clearTimeout(timer);
      provider.off("synced", check);
      provider.off("unsyncedChanges", check);
      resolve();
    };
    provider.on("synced", check);
    provider.on("unsyncedChanges", check);
  });
}

/** `names` says which shared types `read` reports (Yjs types have no kind until first used). */
export async function openDocumentPeer(options: {
  url: string;
  name: string;
  token: string;
  names?: { maps?: string[]; arrays?: string[]; fragments?: string[] };
}): Promise<DocumentPeer> {
  const doc = new Y.Doc();
  const websocketProvider = new HocuspocusProviderWebsocket({ url: options.url, WebSocketPolyfill: WebSocket });
  const provider = new HocuspocusProvider({ websocketProvider, name: options.name, document: doc, token: options.token });
  provider.attach();
  await waitFor(() => provider.isSynced, provider, `the first synchronisation of "${options.name}"`);
  const names = { maps: [], arrays: [], fragments: [], ...options.names };
  return {
    doc,
    async write(change) {
      doc.transact(() => change(doc));
      await waitFor(() => !provider.hasUnsyncedChanges, provider, "a change");
    },
    read() {
      const maps: Record<string, unknown> = {};
      const arrays: Record<string, unknown[]> = {};
      const fragments: Record<string, string> = {};
      for (const name of names.maps) maps[name] = doc.getMap(name).toJSON();
      for (const name of names.arrays) arrays[name] = doc.getArray(name).toJSON();
      for (const name of names.fragments) fragments[name] = doc.getXmlFragment(name).toString();
      return { maps, arrays, fragments };
    },
    async close() {
      provider.destroy();
      websocketProvider.destroy();
      doc.destroy();
    },
  };
}
