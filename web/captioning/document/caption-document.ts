// The shared caption document of one session on the collaboration server: named after the
// session id, connected with the build's collaboration token, and announcing this page's role.
import { HocuspocusProvider } from "@hocuspocus/provider";
import { useEffect, useMemo, useState } from "react";
import * as Y from "yjs";
import { defaultCollabToken } from "../../session/notes/collab-settings.ts";

export type CaptionRole = "captioner" | "guest";

export interface CaptionDocument {
  doc: Y.Doc;
  /** Null without a server URL (a local document) and before the provider is made. */
  provider: HocuspocusProvider | null;
  isConnected: boolean;
}

export function useCaptionDocument(serverUrl: string | null | undefined, sessionId: string, role: CaptionRole = "guest"): CaptionDocument {
  const doc = useMemo(() => new Y.Doc(), [sessionId]);
  const [provider, setProvider] = useState<HocuspocusProvider | null>(null);
  const [isConnected, setConnected] = useState(false);

  useEffect(() => {
    if (!serverUrl) return;
    const made = new HocuspocusProvider({
      url: serverUrl,
      name: sessionId,
      document: doc,
      token: defaultCollabToken(),
      onStatus: ({ status }) => setConnected(status === "connected"),
    });
    made.awareness?.setLocalState({ role });
    setProvider(made);
    return () => {
      made.awareness?.setLocalState(null);
      // The page's other hooks write their leave marks ("captionerLastSeen" "0", the guest's
      // registry entry) in cleanups that run after this one: the provider goes once they are sent.
      queueMicrotask(() => made.destroy());
      setProvider(null);
      setConnected(false);
    };
  }, [serverUrl, sessionId, doc, role]);

  return { doc, provider, isConnected };
}
