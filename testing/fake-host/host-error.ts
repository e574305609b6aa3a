// What a fake command handler throws to make invoke() reject with exactly this value (a string,
// or for start_screen_recording an object {kind, message}), as the real host answers errors.
export class FakeHostError extends Error {
  readonly payload: unknown;
  constructor(payload: unknown) {
    super(typeof payload === "string" ? payload : JSON.stringify(payload));
    this.payload = payload;
  }
}

/** The error text the real dispatcher gives for an unknown command. */
export function commandNotFound(cmd: string): FakeHostError {
  return new FakeHostError(`Command ${cmd} not found`);
}

/** The dispatcher's refusal of a main-window command called from another window. */
export function mainWindowGuard(windowLabel: string): void {
  if (windowLabel !== "main") throw new FakeHostError(`This command may only be invoked from the 'main' window, not '${windowLabel}'.`);
}
