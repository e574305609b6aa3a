// Progress of the running uploads by recovery id, in memory.
import { create } from "zustand";

export interface UploadProgress {
  /** Parts stored so far in the running attempt. */
  currentPart: number;
  totalParts: number;
}

export interface UploadProgressStore {
  progressByRecoveryId: ReadonlyMap<string, UploadProgress>;
  setProgress(recoveryId: string, progress: UploadProgress): void;
  clearProgress(recoveryId: string): void;
  reset(): void;
}

export const useUploadProgressStore = create<UploadProgressStore>()((set) => ({
  progressByRecoveryId: new Map(),
  setProgress: (recoveryId, progress) => set((state) => ({ progressByRecoveryId: new Map(state.progressByRecoveryId).set(recoveryId, progress) })),
  clearProgress: (recoveryId) =>
    set((state) => {
      if (!state.progressByRecoveryId.has(recoveryId)) return state;
      const next = new Map(state.progressByRecoveryId);
      next.delete(recoveryId);
      return { progressByRecoveryId: next };
    }),
  reset: () => set({ progressByRecoveryId: new Map() }),
}));
