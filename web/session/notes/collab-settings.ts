// Collaboration settings of one editor, and the token it connects with when none is given.
import { readBuildSetting } from "../../app/core/build-settings.ts";

export interface CollabUser {
  name: string;
  color: string;
}

export interface CollabSettings {
  /** The collaboration server's WebSocket URL. */
  serverUrl: string;
  /** The shared document's name. */
  roomName: string;
  token?: string;
  user: CollabUser;
}

/** The build's default collaboration token (VITE_COLLAB_TOKEN); empty when the build has none. */
export function defaultCollabToken(): string {
  return readBuildSetting("VITE_COLLAB_TOKEN") ?? "";
}
