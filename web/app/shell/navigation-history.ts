// The visited screens of this window as the title bar has seen them, mirroring the router's
// browser history so the back/forward state and the history menu agree with it.
import { create } from "zustand";
import { registerStoreReset } from "../wipe/clear-user-data.ts";

export const HISTORY_LIMIT = 50;

export type HistoryAction = "PUSH" | "REPLACE" | "BACK" | "FORWARD" | "GO";

export interface HistoryEntry {
  pathname: string;
  /** The router's position stored in the browser-history entry (0 for the tab's first). */
  routerIndex: number;
}

export interface NavigationHistoryState {
  entries: HistoryEntry[];
  currentIndex: number;
}

export interface NavigationHistoryStore extends NavigationHistoryState {
  record(pathname: string, routerIndex: number, kind: HistoryAction): void;
  reset(): void;
}

const empty: NavigationHistoryState = { entries: [], currentIndex: -1 };

export function nextHistory(state: NavigationHistoryState, entry: HistoryEntry, kind: HistoryAction): NavigationHistoryState {
  const { entries, currentIndex } = state;
  if (entries.length === 0) return { entries: [entry], currentIndex: 0 };
  if (kind === "PUSH") {
    const kept = [...entries.slice(0, currentIndex + 1), entry].slice(-HISTORY_LIMIT);
    return { entries: kept, currentIndex: kept.length - 1 };
  }
  if (kind === "REPLACE") {
    const replaced = entries.slice();
    replaced[currentIndex] = entry;
    return { entries: replaced, currentIndex };
  }
  const known = entries.findIndex((candidate) => candidate.routerIndex === entry.routerIndex);
  if (known !== -1) return { entries, currentIndex: known };
  if (entry.routerIndex < (entries[0] as HistoryEntry).routerIndex) {
    return { entries: [entry, ...entries].slice(0, HISTORY_LIMIT), currentIndex: 0 };
  }
  const appended = [...entries, entry].slice(-HISTORY_LIMIT);
  return { entries: appended, currentIndex: appended.length - 1 };
}

export const canGoForward = (state: NavigationHistoryState): boolean => state.currentIndex < state.entries.length - 1;

export const useNavigationHistoryStore = create<NavigationHistoryStore>()((set) => ({
  ...empty,
  record: (pathname, routerIndex, kind) => set((state) => nextHistory(state, { pathname, routerIndex }, kind)),
  reset: () => set(empty),
}));

registerStoreReset("navigation history", () => useNavigationHistoryStore.getState().reset());
