// The recording that a recording page runs, in memory; the wipe reads which one is active.
import { create } from "zustand";

export type RecordingActivityState = "idle" | "recording" | "paused";

interface RecordingActivityFields {
  isActive: boolean;
  state: RecordingActivityState;
  elapsedSeconds: number;
  title: string;
  localSessionId: string;
}

export interface RecordingActivityStore extends RecordingActivityFields {
  activate(localSessionId: string, title: string, state: "recording" | "paused", elapsedSeconds: number): void;
  updateState(state: RecordingActivityState): void;
  updateTitle(title: string): void;
  setElapsedSeconds(seconds: number): void;
  deactivate(): void;
}

const idle: RecordingActivityFields = { isActive: false, state: "idle", elapsedSeconds: 0, title: "", localSessionId: "" };

export const useRecordingActivityStore = create<RecordingActivityStore>()((set) => ({
  ...idle,
  activate: (localSessionId, title, state, elapsedSeconds) => set({ isActive: true, localSessionId, title, state, elapsedSeconds }),
  updateState: (state) => set({ state }),
  updateTitle: (title) => set({ title }),
  setElapsedSeconds: (elapsedSeconds) => set({ elapsedSeconds }),
  deactivate: () => set(idle),
}));
