// The store generation: advanced by every local data wipe, so a store fetch that started
// before the wipe drops its result instead of writing the old user's data back.
let generation = 0;

export const currentStoreGeneration = (): number => generation;

export function advanceStoreGeneration(): void {
  generation += 1;
}

export const isCurrentStoreGeneration = (noted: number): boolean => noted === generation;
