import { useEffect, useState, useSyncExternalStore } from "react";
import { collabRegistry, type CollabHandle, type CollabState } from "./collab-registry.ts";
import { defaultCollabToken, type CollabSettings } from "./collab-settings.ts";

const LOCAL_STATE: CollabState = { status: "disconnected", synced: false };
const noSubscription = () => () => {};

/**
 * The shared document of an editor's settings, taken from this window's registry while the
 * editor is mounted; null for a local editor. A new document when the server or name changes.
 */
export function useCollabDocument(settings: CollabSettings | undefined): { handle: CollabHandle | null; state: CollabState } {
  const serverUrl = settings?.serverUrl;
  const roomName = settings?.roomName;
  const token = settings?.token ?? defaultCollabToken();
  const [handle, setHandle] = useState<CollabHandle | null>(null);

  useEffect(() => {
    if (!serverUrl || roomName === undefined) {
      setHandle(null);
      return;
    }
    const acquired = collabRegistry.acquire({ serverUrl, roomName, token });
    setHandle(acquired);
    return () => {
      setHandle(null);
      acquired.release();
    };
  }, [serverUrl, roomName, token]);

  const state = useSyncExternalStore(
    handle ? handle.subscribe : noSubscription,
    handle ? handle.state : () => LOCAL_STATE,
  );
  return { handle, state };
}
