// The forced sign-out signal: listeners fire once per run of rejected requests, until a new
// sign-in or a successful renewal re-arms the latch.
import { createLogger } from "../core/logger.ts";

const log = createLogger("HTTP");
const listeners = new Set<() => void>();
let latched = false;

export function onAuthFailure(listener: () => void): () => void {
  // A wrapper per registration, so the same function added twice is called twice.
  const entry = () => listener();
  listeners.add(entry);
  return () => void listeners.delete(entry);
}

export function resetAuthFailure(): void {
  latched = false;
}

export function fireAuthFailure(): void {
  if (latched) return;
  latched = true;
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      log.warn("Auth-failure listener threw", error);
    }
  }
}
