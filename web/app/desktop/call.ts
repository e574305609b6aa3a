// The one call into the desktop host. `call` answers an outcome and never throws: the command's
// answer checked against its schema, or the host's refusal (a text, or a structured record kept
// as the error's cause) as an Error. Outside the desktop host it fails at once, without a warning.
import { createLogger } from "../core/logger.ts";
import { HOST_COMMAND_TABLE, type ArgsParam, type HostCommandName, type ResultOf } from "./host-commands.ts";
import { findDesktopHost } from "./host-global.ts";

const log = createLogger("NativeBridge");

export const NO_DESKTOP_HOST = "The desktop host is not available";

export type NativeOutcome<T> = { ok: true; value: T } | { ok: false; error: Error };

/** The host's rejection value as an Error with a readable message; a record stays its cause. */
export function hostError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === "string") return new Error(reason);
  if (reason !== null && typeof reason === "object" && typeof (reason as { message?: unknown }).message === "string") {
    return new Error((reason as { message: string }).message, { cause: reason });
  }
  return new Error(String(reason));
}

export async function call<K extends HostCommandName>(cmd: K, ...[args]: ArgsParam<K>): Promise<NativeOutcome<ResultOf<K>>> {
  const host = findDesktopHost();
  if (!host) return { ok: false, error: new Error(NO_DESKTOP_HOST) };
  let answer: unknown;
  try {
    answer = await host.invoke(cmd, args as Record<string, unknown> | undefined);
  } catch (reason) {
    const error = hostError(reason);
    log.warn(`Native command ${cmd} failed`, error);
    return { ok: false, error };
  }
  const checked = HOST_COMMAND_TABLE[cmd].result.safeParse(answer ?? null);
  if (checked.success) return { ok: true, value: checked.data as ResultOf<K> };
  const error = new Error(`Native command ${cmd} answered an unexpected value`, { cause: checked.error });
  log.warn(error.message, answer);
  return { ok: false, error };
}

/** The value of an outcome, or its error raised: for callers whose contract is to fail loudly. */
export function valueOrThrow<T>(outcome: NativeOutcome<T>): T {
  if (!outcome.ok) throw outcome.error;
  return outcome.value;
}
