// One feature of the Vantrel HTTP API as the fake service plays it: its routes (one file per
// feature under features/) and, optionally, the data it adds to a seed.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import type { ApiAnswer } from "./http-types.ts";
import type { RouteTable } from "./router.ts";
import type { SeedName } from "./seed.ts";
import type { ServiceContext } from "./service-context.ts";
import type { FakeState } from "./state.ts";

export interface Feature {
  /** Short name, shown in route listings and clash errors ("auth", "sessions", ...). */
  readonly name: string;
  /** Registers the feature's routes; paths are below the API base ("/auth/login"). */
  routes(table: RouteTable, service: ServiceContext): void;
  /** Adds the feature's seeded data after the base accounts and sessions exist. */
  seed?(state: FakeState, seed: SeedName): void;
  /** Takes a WebSocket upgrade outside /api; answers false when the path is not its own. */
  upgrade?(request: IncomingMessage, socket: Duplex, head: Buffer, service: ServiceContext): boolean;
  /** Answers its own /__control/... requests; undefined for the others. */
  control?(method: string, path: string, body: unknown, service: ServiceContext): ApiAnswer | undefined;
}
