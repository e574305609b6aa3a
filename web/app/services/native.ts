// The one small door to the desktop host's commands for the sign-in and wipe code. Every call
// answers an outcome value and never throws; in an ordinary browser it answers the neutral value
// the caller names, without touching anything. (The fuller host bridge in app/desktop/ will take
// this over; callers only see `callNative`.)
import { createLogger } from "../core/logger.ts";
import { findDesktopHost, type VtDesktopHost } from "../desktop/host-global.ts";

const log = createLogger("NativeBridge");

export type NativeOutcome<T> = { ok: true; value: T } | { ok: false; error: Error };

/** The host of this window, or null in an ordinary browser; read at each call so tests can swap it. */
export function currentHost(): VtDesktopHost | null {
  return findDesktopHost(globalThis.window);
}

export function hasDesktopHost(): boolean {
  return currentHost() !== null;
}

/** The host's rejection value (a text, or a structured record) as an Error with a readable message. */
export function hostError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === "string") return new Error(reason);
  if (reason !== null && typeof reason === "object" && typeof (reason as { message?: unknown }).message === "string") {
    return new Error((reason as { message: string }).message);
  }
  return new Error(String(reason));
}

export async function callNative<T>(cmd: string, args: Record<string, unknown> | undefined, browserValue: T): Promise<NativeOutcome<T>> {
  const host = currentHost();
  if (!host) return { ok: true, value: browserValue };
  try {
    return { ok: true, value: (await host.invoke(cmd, args)) as T };
  } catch (reason) {
    const error = hostError(reason);
    log.warn(`Native command ${cmd} failed`, error);
    return { ok: false, error };
  }
}

/** The value of an outcome, or its error raised: for callers whose contract is to fail loudly. */
export function valueOrThrow<T>(outcome: NativeOutcome<T>): T {
  if (!outcome.ok) throw outcome.error;
  return outcome.value;
}
