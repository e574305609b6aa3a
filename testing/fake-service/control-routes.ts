// The control route (/__control/...) through which tests and scripts steer the fake service:
//   GET    /__control/health            { ok, apiBaseUrl, routes }
//   GET    /__control/requests          { requests: LoggedRequest[] }     DELETE clears the log
//   GET    /__control/faults            { faults }                        DELETE removes all
//   POST   /__control/faults            FaultSpec → { fault }             DELETE /__control/faults/:id
//   POST   /__control/reset             { seed?: "base" | "demo" | "empty" }: data, log and faults
//   POST   /__control/clock             { now: ISO text | epoch ms | null }
//   POST   /__control/sign-in           { email, accessTtlMs?, refreshTtlMs? } → tokens and self
//   POST   /__control/folder-outcomes  { grants?: {userId: result}, invites?: {email: status},
//                                       welcomeEmails?: object | "absent" | null }: forced results of
//                                       later grants and invitations (null clears one)
//   GET    /__control/state             accounts (without passwords) and sessions
//   POST   /__control/large-library     { email, sessions?, folders? }: a generated library (large-library.ts)
//   POST   /__control/long-session      { email, id? }: a three-hour session with 30,000 words (long-session.ts)
//   /__control/captions/...             the speech-to-text socket's script, injections and log (features/captions.ts)
//   /__control/podiums/<id>/...         take a podium offline, end or take over its recording, report a device error (features/podiums.ts)
import type { FakeServiceControl } from "./service.ts";
import type { FaultSpec } from "./faults.ts";
import { fail, ok, type ApiAnswer } from "./http-types.ts";
import { setFolderOutcomes } from "./features/folders.ts";
import { addLargeLibrary } from "./large-library.ts";
import { addLongSession } from "./long-session.ts";
import type { SeedName } from "./seed.ts";

const SEEDS: readonly SeedName[] = ["base", "demo", "empty"];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function handleControl(service: FakeServiceControl, method: string, path: string, body: unknown): ApiAnswer {
  const input = isRecord(body) ? body : {};
  const route = `${method} ${path}`;
  try {
    switch (route) {
      case "GET /__control/health":
        return ok({ ok: true, apiBaseUrl: service.apiBaseUrl, routes: service.routes() });
      case "GET /__control/requests":
        return ok({ requests: service.requests() });
      case "DELETE /__control/requests":
        service.clearRequests();
        return ok(null);
      case "GET /__control/faults":
        return ok({ faults: service.faults() });
      case "POST /__control/faults":
        return ok({ fault: service.addFault(input as FaultSpec) });
      case "DELETE /__control/faults":
        service.clearFaults();
        return ok(null);
      case "POST /__control/reset": {
        const seed = input.seed ?? "base";
        if (!SEEDS.includes(seed as SeedName)) return fail(400, `Unknown seed ${String(seed)}`);
        service.reset(seed as SeedName);
        return ok(null);
      }
      case "POST /__control/clock": {
        const now = input.now;
        if (now !== null && typeof now !== "string" && typeof now !== "number") return fail(400, "now must be a time or null");
        service.state.setNow(now);
        return ok({ now: service.state.nowIso() });
      }
      case "POST /__control/sign-in": {
        if (typeof input.email !== "string") return fail(400, "email is required");
        const account = service.state.findAccountByEmail(input.email);
        if (!account) return fail(404, `No account ${input.email}`);
        const tokens = service.state.issueTokens(account.user.id, {
          accessTtlMs: typeof input.accessTtlMs === "number" ? input.accessTtlMs : undefined,
          refreshTtlMs: typeof input.refreshTtlMs === "number" ? input.refreshTtlMs : undefined,
        });
        return ok({ ...tokens, self: account.user });
      }
      case "POST /__control/large-library": {
        if (typeof input.email !== "string") return fail(400, "email is required");
        const account = service.state.findAccountByEmail(input.email);
        if (!account) return fail(404, `No account ${input.email}`);
        const count = (value: unknown, fallback: number) => (value === undefined ? fallback : Number(value));
        const sessions = count(input.sessions, 5_000);
        const folders = count(input.folders, 200);
        if (![sessions, folders].every((value) => Number.isInteger(value) && value >= 0 && value <= 100_000)) return fail(400, "sessions and folders must be whole numbers from 0 to 100000");
        return ok(addLargeLibrary(service.state, { userId: account.user.id, sessions, folders }));
      }
      case "POST /__control/long-session": {
        if (typeof input.email !== "string") return fail(400, "email is required");
        const account = service.state.findAccountByEmail(input.email);
        if (!account) return fail(404, `No account ${input.email}`);
        if (input.id !== undefined && (typeof input.id !== "string" || !/^[\w-]{1,64}$/.test(input.id))) return fail(400, "id must be up to 64 letters, digits, - or _");
        const id = (input.id as string | undefined) ?? "long-session";
        if (service.state.sessions.some((session) => session.id === id)) return fail(409, `A session ${id} exists`);
        return ok({ id: addLongSession(service, account.user.id, id).id });
      }
      case "POST /__control/folder-outcomes": {
        const { grants, invites, welcomeEmails } = input;
        if ((grants !== undefined && !isRecord(grants)) || (invites !== undefined && !isRecord(invites))) return fail(400, "grants and invites must be objects");
        setFolderOutcomes(service.state, { grants, invites, welcomeEmails });
        return ok(null);
      }
      case "GET /__control/state":
        return ok({ accounts: service.state.accounts.map((account) => account.user), sessions: service.state.sessions });
    }
    const faultId = /^DELETE \/__control\/faults\/([^/]+)$/.exec(route)?.[1];
    if (faultId !== undefined) return service.removeFault(faultId) ? ok(null) : fail(404, `No fault ${faultId}`);
    return fail(404, `No control route ${route}`);
  } catch (error) {
    return fail(400, error instanceof Error ? error.message : String(error));
  }
}
