// Whose data this device holds, kept salted and hashed so that the stored value names no user.
// A sign-in of someone else wipes the local data before the new owner is written.
import { useEffect, useRef } from "react";
import { clearUserData } from "../wipe/clear-user-data.ts";
import { useAuthStore } from "./auth-store.ts";

export const DATA_OWNER_KEY = "vt-data-owner";
export const DATA_OWNER_SALT_KEY = "vt-data-owner-salt";

type Digest = (data: Uint8Array<ArrayBuffer>) => Promise<ArrayBuffer>;

const webDigest: Digest | null =
  typeof globalThis.crypto?.subtle?.digest === "function" ? (data) => globalThis.crypto.subtle.digest("SHA-256", data) : null;

/** SHA-256 of salt + ":" + id in lower-case hex; "plain:" + id where no digest works. */
export async function ownerValue(salt: string, userId: string, digest: Digest | null = webDigest): Promise<string> {
  if (digest) {
    try {
      const hash = await digest(new TextEncoder().encode(`${salt}:${userId}`));
      return [...new Uint8Array(hash)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
    } catch {
      // Fall through to the plain form.
    }
  }
  return `plain:${userId}`;
}

/** The salt, made on first use; null when storage cannot be used. */
export function ownerSalt(): string | null {
  try {
    const stored = localStorage.getItem(DATA_OWNER_SALT_KEY);
    if (stored) return stored;
    const salt = crypto.randomUUID();
    localStorage.setItem(DATA_OWNER_SALT_KEY, salt);
    return salt;
  } catch {
    return null;
  }
}

export type OwnerComparison = "match" | "mismatch" | "none";

export async function compareDataOwner(userId: string, digest: Digest | null = webDigest): Promise<{ comparison: OwnerComparison; value: string | null }> {
  let stored: string | null;
  try {
    stored = localStorage.getItem(DATA_OWNER_KEY);
  } catch {
    stored = null;
  }
  const salt = ownerSalt();
  if (salt === null) return { comparison: "none", value: null };
  const value = await ownerValue(salt, userId, digest);
  if (stored === null) return { comparison: "none", value };
  return { comparison: stored === value ? "match" : "mismatch", value };
}

export interface DataOwnerCheck {
  /** One run for the store's current state; `superseded` tells when a newer run took over. */
  run(userId: string | null, isInitialising: boolean, superseded: () => boolean): Promise<void>;
}

/** The check with its page-long memory of the last state seen (not yet seen at first). */
export function createDataOwnerCheck(clearServerCache: () => void, digest: Digest | null = webDigest): DataOwnerCheck {
  // undefined: nothing seen yet; null: signed out. A repeated run for the same user (a
  // superseded effect run again) keeps what preceded that user.
  let lastUserId: string | null | undefined;
  let afterSignOut = false;
  return {
    async run(userId, isInitialising, superseded) {
      if (isInitialising) return;
      if (userId === null) {
        lastUserId = null;
        return;
      }
      if (userId !== lastUserId) {
        afterSignOut = lastUserId === null;
        lastUserId = userId;
      }
      const followsSignOut = afterSignOut;
      const { comparison, value } = await compareDataOwner(userId, digest);
      if (superseded()) return;
      if (comparison === "mismatch" || (comparison === "none" && followsSignOut)) {
        clearServerCache();
        clearUserData();
      }
      if (value !== null) {
        try {
          localStorage.setItem(DATA_OWNER_KEY, value);
        } catch {
          // The next sign-in compares again.
        }
      }
    },
  };
}

/** Run by the application root beside the server-state cache it clears on a change of owner. */
export function useDataOwnerGuard(clearServerCache: () => void): void {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const isInitialising = useAuthStore((state) => state.isInitialising);
  const clearRef = useRef(clearServerCache);
  clearRef.current = clearServerCache;
  const check = useRef<DataOwnerCheck | null>(null);
  check.current ??= createDataOwnerCheck(() => clearRef.current());

  useEffect(() => {
    let stale = false;
    void check.current!.run(userId, isInitialising, () => stale);
    return () => {
      stale = true;
    };
  }, [userId, isInitialising]);
}
