// popout_emit as the host runs it: its argument check, then the caller (a pop-out window only),
// the event (the six requests) and the payload (an object, so the verified sender can be
// stamped); the payload reaches "main" only, with the caller's label as sourceLabel.
import type { CommandTable } from "./command-table.ts";
import { FakeHostError } from "./host-error.ts";

export const POPOUT_MUTATION_EVENTS = [
  "vt:seek-request",
  "vt:add-bookmark",
  "vt:bookmark-remove",
  "vt:bookmark-colour",
  "vt:popout-lifecycle",
  "vt:add-to-notes-request",
] as const;

const refuse = (text: string): never => {
  throw new FakeHostError(`popout_emit rejected: ${text}`);
};

export function registerPopoutRelay(handlers: CommandTable, emitToMain: (event: string, payload: unknown) => Promise<void>): void {
  handlers.set("popout_emit", async (args, call) => {
    if (args.event === undefined || args.event === null) throw new FakeHostError("Missing required argument `event` for command `popout_emit`");
    if (typeof args.event !== "string") throw new FakeHostError("Invalid argument `event` for command `popout_emit`: expected a string");
    if (!("payload" in args)) throw new FakeHostError("Missing required argument `payload` for command `popout_emit`");
    const { event, payload } = args;
    if (!call.windowLabel.startsWith("panel-")) refuse(`caller '${call.windowLabel}' is not a pop-out window`);
    if (!(POPOUT_MUTATION_EVENTS as readonly string[]).includes(event)) refuse(`'${event}' is not an allowed pop-out mutation`);
    if (payload === null || typeof payload !== "object" || Array.isArray(payload)) refuse(`'${event}' payload must be a JSON object, so the verified sender can be stamped`);
    await emitToMain(event, { ...(payload as Record<string, unknown>), sourceLabel: call.windowLabel });
    return null;
  });
}
