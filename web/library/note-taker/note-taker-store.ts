// Whether the signed-in user has note-taking work; once known to be true it stays true for the
// rest of the sign-in (a later empty list is a finished assignment, not a change of role).
import { create } from "zustand";
import { createLogger } from "../../app/core/logger.ts";
import { currentStoreGeneration, isCurrentStoreGeneration } from "../../app/services/store-generation.ts";
import { listNoteTakerSessions } from "../../app/sessions/note-taker-api.ts";
import { registerStoreReset } from "../../app/wipe/clear-user-data.ts";

const log = createLogger("NoteTakerStore");

export interface NoteTakerStore {
  hasAssignedSessions: boolean | null;
  loading: boolean;
  /** A look has ended, with an answer or without one (screens that wait for it go on then). */
  checked: boolean;
  refresh(): Promise<void>;
  reset(): void;
}

export const useNoteTakerStore = create<NoteTakerStore>()((set, get) => ({
  hasAssignedSessions: null,
  loading: false,
  checked: false,

  async refresh() {
    const generation = currentStoreGeneration();
    set({ loading: true });
    try {
      const sessions = await listNoteTakerSessions();
      if (!isCurrentStoreGeneration(generation)) return;
      set({ hasAssignedSessions: get().hasAssignedSessions === true || sessions.length > 0, loading: false, checked: true });
    } catch (error) {
      if (!isCurrentStoreGeneration(generation)) return;
      log.warn("Failed to determine assigned note-taking work", error);
      set({ loading: false, checked: true });
    }
  },

  reset() {
    set({ hasAssignedSessions: null, loading: false, checked: false });
  },
}));

registerStoreReset("note-taker status", () => useNoteTakerStore.getState().reset());
