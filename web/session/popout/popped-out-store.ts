// Which panels of which sessions this window has moved into windows of their own. In memory
// only: the windows themselves do not outlive the application.
import { create } from "zustand";
import { registerStoreReset } from "../../app/wipe/clear-user-data.ts";
import type { PopoutPanelId } from "./protocol.ts";

export interface PoppedOutEntry {
  sessionId: string;
  panelId: PopoutPanelId;
}

export interface PoppedOutPanelsStore {
  popped: PoppedOutEntry[];
  markPoppedOut(sessionId: string, panelId: PopoutPanelId): void;
  markRestored(sessionId: string, panelId: PopoutPanelId): void;
  isPoppedOut(sessionId: string, panelId: PopoutPanelId): boolean;
  poppedForSession(sessionId: string): PopoutPanelId[];
  reset(): void;
}

const same = (entry: PoppedOutEntry, sessionId: string, panelId: PopoutPanelId) => entry.sessionId === sessionId && entry.panelId === panelId;

export const usePoppedOutPanelsStore = create<PoppedOutPanelsStore>()((set, get) => ({
  popped: [],
  markPoppedOut: (sessionId, panelId) => {
    if (get().isPoppedOut(sessionId, panelId)) return;
    set({ popped: [...get().popped, { sessionId, panelId }] });
  },
  markRestored: (sessionId, panelId) => {
    if (!get().isPoppedOut(sessionId, panelId)) return;
    set({ popped: get().popped.filter((entry) => !same(entry, sessionId, panelId)) });
  },
  isPoppedOut: (sessionId, panelId) => get().popped.some((entry) => same(entry, sessionId, panelId)),
  poppedForSession: (sessionId) => get().popped.filter((entry) => entry.sessionId === sessionId).map((entry) => entry.panelId),
  reset: () => set({ popped: [] }),
}));

registerStoreReset("popped-out panels", () => usePoppedOutPanelsStore.getState().reset());
