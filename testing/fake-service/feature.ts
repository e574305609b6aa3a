// One feature of the Vantrel HTTP API as the fake service plays it: its routes (one file per
// feature under features/) and, optionally, the data it adds to a seed.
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
}
