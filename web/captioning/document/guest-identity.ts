// A guest's identity: the uuid for this tab's session, the chosen name for this browser.
import { useCallback, useState } from "react";
import type * as Y from "yjs";
import { chatRegistry, clampText, guestRegistry, MAX_NAME_LENGTH } from "./chat.ts";

export const GUEST_UUID_KEY = "vt-guest-uuid";
export const GUEST_NAME_KEY = "vt-guest-name";

export const defaultGuestName = (uuid: string) => `Guest ${uuid.slice(0, 3).toUpperCase()}`;

/** The stored uuid, or a new one (stored when sessionStorage works; otherwise one per visit). */
export function guestUuid(): string {
  try {
    const stored = sessionStorage.getItem(GUEST_UUID_KEY);
    if (stored) return stored;
    const made = crypto.randomUUID();
    sessionStorage.setItem(GUEST_UUID_KEY, made);
    return made;
  } catch {
    return crypto.randomUUID();
  }
}

export function storedGuestName(uuid: string): string {
  try {
    const stored = localStorage.getItem(GUEST_NAME_KEY)?.trim();
    if (stored) return clampText(stored, MAX_NAME_LENGTH);
  } catch {
    // Storage refused: the default name.
  }
  return defaultGuestName(uuid);
}

/** Rewrites the guest's name in the two registries where the guest has an entry. */
export function renameGuestEntries(doc: Y.Doc, uuid: string, name: string): void {
  doc.transact(() => {
    for (const map of [guestRegistry(doc), chatRegistry(doc)]) {
      const entry = map.get(uuid);
      if (typeof entry === "object" && entry !== null) map.set(uuid, { ...(entry as Record<string, unknown>), name });
    }
  });
}

export interface GuestIdentity {
  uuid: string;
  name: string;
  rename: (name: string) => void;
}

export function useGuestIdentity(doc: Y.Doc): GuestIdentity {
  const [uuid] = useState(guestUuid);
  const [name, setName] = useState(() => storedGuestName(uuid));
  const rename = useCallback(
    (wanted: string) => {
      const next = clampText(wanted.trim(), MAX_NAME_LENGTH);
      if (next === "") return;
      try {
        localStorage.setItem(GUEST_NAME_KEY, next);
      } catch {
        // Kept for this page only.
      }
      renameGuestEntries(doc, uuid, next);
      setName(next);
    },
    [doc, uuid],
  );
  return { uuid, name, rename };
}
