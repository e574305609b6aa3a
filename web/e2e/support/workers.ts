// How many test workers to run at once, from the processors this process may use (its CPU
// affinity, as `taskset` or a container sets it), not from the machine's core count.
import { availableParallelism } from "node:os";

/**
 * Browser tests: each worker drives a Chromium of several processes plus its servers, but spends
 * much of a test waiting on debounces and round trips, so a worker keeps less than a processor
 * busy: about three workers for five processors (two on two).
 */
export const browserWorkers = (processors = availableParallelism()): number => Math.max(1, Math.ceil(processors * 0.6));

/** Unit tests: one per processor, less one for the runner itself (on two, the runner mostly waits). */
export const unitWorkers = (processors = availableParallelism()): number => Math.max(1, processors > 2 ? processors - 1 : processors);
