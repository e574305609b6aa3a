// The recording that a recording page runs, in memory: the wipe reads which one is active, and
// the desktop host's updater learns whether one runs.
import { create } from "zustand";
import { createLogger } from "../core/logger.ts";
import { call, hasDesktopHost } from "../desktop/index.ts";

const log = createLogger("RecordingActivity");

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

/**
 * Tells the host's updater whether a recording runs; a refusal (a pop-out window may not set it)
 * is only logged. Does nothing in a browser.
 */
export async function setRecordingActive(active: boolean): Promise<void> {
  if (!hasDesktopHost()) return;
  const outcome = await call("set_recording_active", { active });
  if (!outcome.ok) log.warn("Could not mirror recording state to the updater", outcome.error);
}

/**
 * Mirrors `isActive` to the host's updater flag (no update installs during a recording): once
 * now and again on every change of `isActive` alone. Answers the function that stops it.
 */
export function mirrorRecordingActivity(): () => void {
  const send = (active: boolean) => void setRecordingActive(active);
  let last = useRecordingActivityStore.getState().isActive;
  send(last);
  return useRecordingActivityStore.subscribe((state) => {
    if (state.isActive === last) return;
    last = state.isActive;
    send(last);
  });
}
