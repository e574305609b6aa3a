// The fake Vantrel service for tests: `startFakeService()` in-process, or main.ts on the
// command line. It has no dependencies beyond Node, so web/e2e imports it directly.
export { startFakeService, API_PREFIX, CONTROL_PREFIX, type FakeService, type FakeServiceOptions } from "./service.ts";
export type { FaultSpec, Fault } from "./faults.ts";
export type { HoldSpec, HoldStage, RequestHold } from "./holds.ts";
export type { LoggedRequest } from "./request-log.ts";
export type { Feature } from "./feature.ts";
export { HttpError, ok, fail, noContent, type ApiAnswer, type ApiRequest } from "./http-types.ts";
export { SEED_PASSWORD, SEED_USERS, type SeedName } from "./seed.ts";
export type { FakeState } from "./state.ts";
