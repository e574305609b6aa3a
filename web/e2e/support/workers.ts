// How many test workers to run at once, from the processors this process may use (its CPU
// affinity, as `taskset` or a container sets it), not from the machine's core count.
import { availableParallelism } from "node:os";

/** Browser tests: each worker drives a Chromium of several processes plus its servers. */
export const browserWorkers = (processors = availableParallelism()): number => Math.max(1, Math.floor(processors / 2));

/** Unit tests: one per processor, less one for the runner itself. */
export const unitWorkers = (processors = availableParallelism()): number => Math.max(1, processors - 1);
